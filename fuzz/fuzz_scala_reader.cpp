// Any bytes as a Scala scale and keyboard map (split at the first zero byte): the reader accepts
// or refuses with a message, and every key an accepted tuning sounds has a usable frequency.
#include "common/ScalaTuning.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), std::min<size_t>(size, 1 << 16));
    const size_t split = bytes.find('\0');
    const std::string scale = bytes.substr(0, split);
    const std::string map = split == std::string::npos ? std::string() : bytes.substr(split + 1);

    InstanceTuning tuning;
    std::string error;
    const bool accepted = tuning.set(scale, map, error);
    if (!accepted && error.empty())
        std::abort(); // a refusal without a message
    for (size_t k = 0; k < 128; ++k)
    {
        const double hz = tuning.keys().frequency[k];
        if (tuning.keys().sounds[k] && !(std::isfinite(hz) && hz > 0.0 && hz <= 1.0e6))
            std::abort();
    }
    // The map alone, over twelve-tone equal.
    KeyboardMapping keyboard;
    if (readKeyboardMapping(bytes, keyboard, error))
    {
        KeyTuning keys;
        tuneKeys(twelveToneEqualScale(), keyboard, keys, error);
    }
    return 0;
}
