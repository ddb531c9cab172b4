// Small seedable generator standing in for the C library's rand(): the engine owns one per
// voice and one for the audio thread, so renders repeat for a given seed and voices can
// render in parallel with the results of serial rendering.
#pragma once

#include <cstdint>

class RandomGenerator
{
public:
    explicit RandomGenerator(uint64_t seed = 1) { setSeed(seed); }

    void setSeed(uint64_t seed)
    {
        state = seed;
        // One warm-up step so that nearby seeds give unrelated sequences.
        next();
    }

    /** A value in 0 .. 2^31 - 1, as rand() gives on this platform. Any thread that owns it. */
    int next()
    {
        // splitmix64: one add, three xor-shift-multiply steps, no branches.
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return (int)(z >> 33);
    }

private:
    uint64_t state = 0;
};
