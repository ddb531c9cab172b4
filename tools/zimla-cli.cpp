// zimla-cli: drives Zimla's engine from the command line.
//
//   zimla-cli check [--slot wvfm|freq|reso] FORMULA   compile a formula, print its type or message
//   zimla-cli info [RATE BLOCK]                        prepare the engine and print its rates
#include "engine/ZimlaAudioProcessor.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
int usage()
{
    std::fprintf(stderr, "usage: zimla-cli check [--slot wvfm|freq|reso] FORMULA\n"
                         "       zimla-cli info [RATE BLOCK]\n");
    return 2;
}

std::string flagNames(int flags)
{
    static const char* names[] = {"Valid", "S1", "HighFreq", "Integer", "PositiveOrNull", "Positive"};
    std::string s;
    for (int b = 0; b < 6; ++b)
        if (flags & (1 << b))
            s += (s.empty() ? "" : " ") + std::string(names[b]);
    return s;
}

int check(int argc, char** argv)
{
    const char* slot = "wvfm";
    int i = 2;
    if (i + 1 < argc && std::strcmp(argv[i], "--slot") == 0)
    {
        slot = argv[i + 1];
        i += 2;
    }
    if (i + 1 != argc)
        return usage();
    if (std::strcmp(slot, "wvfm") != 0 && std::strcmp(slot, "freq") != 0 && std::strcmp(slot, "reso") != 0)
    {
        std::fprintf(stderr, "zimla-cli: unknown slot \"%s\"\n", slot);
        return 2;
    }
    ZimlaAudioProcessor processor;
    Anal anal(argv[i], &processor);
    if (anal.typeFlags == 0)
    {
        std::printf("%s\n", anal.errorText);
        return 1;
    }
    std::printf("ok %s\n", flagNames(anal.typeFlags).c_str());
    return 0;
}

int info(int argc, char** argv)
{
    const double rate = argc > 2 ? std::atof(argv[2]) : 44100.0;
    const int block = argc > 3 ? std::atoi(argv[3]) : 512;
    juce::ScopedJuceInitialiser_GUI juce;
    ZimlaAudioProcessor processor;
    processor.prepareToPlay(rate, block);
    if (!processor.isPrepared())
    {
        std::fprintf(stderr, "zimla-cli: cannot play at %g Hz with blocks of %d samples\n", rate, block);
        return 2;
    }
    std::printf(
        "Zimla %s\nhost rate %g Hz, block %d\ninternal rate %g Hz, block %d\nwave levels %d:", ZIMLA_VERSION,
        rate, block, (double)processor.internalRate, processor.blockSize, (int)processor.waveLevels.size());
    for (const auto& l : processor.waveLevels)
        std::printf(" %.2f Hz/%d", l.step, l.harmonics);
    std::printf("\n");
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    if (std::strcmp(argv[1], "check") == 0)
        return check(argc, argv);
    if (std::strcmp(argv[1], "info") == 0)
        return info(argc, argv);
    return usage();
}
