// zimla-cli: drives Zimla's engine from the command line. The commands live in tools/cli/.
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "engine/SoundController.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstring>

namespace
{
// Routes the first command-line argument to a handler and returns that handler's result as the
// exit status. main answers help itself and looks other words up in a table of names and
// functions. The handlers share one signature: argc, argv and the index of the first argument that
// is theirs. info is the handler defined here; it prepares an engine without playing anything and
// prints the rates, block size and wave levels that result.
const char* const usageText =
    "usage: zimla-cli render (--preset FILE.zmv | --factory NAME | --user N) (--midi FILE.mid | --notes "
    "LIST)\n"
    "                        --out FILE.wav [--rate HZ] [--block N] [--tail S] [--seed N] [--multithread]\n"
    "                        [--set NAME=VALUE ...] [--quality classic|clean] [--stats FILE|-]\n"
    "                        [--scl FILE.scl] [--kbm FILE.kbm] [--mpe]\n"
    "         LIST: NOTE:START-END[:VELOCITY],... in seconds, e.g. 60:0-2,64:0.5-2:90\n"
    "         NAME: volume, portamento, X1..X9, each set from 0 to 1\n"
    "         quality: the output stage, clean (the default) or classic (as sessions saved before it)\n"
    "         scl, kbm: play in a Scala scale, with a keyboard map (default: 12-tone equal)\n"
    "         mpe: channels 2..16 each carry one note with its own bend (48 semitones), pressure, slide\n"
    "         stats: nonFinite and saturations count samples at the engine's internal rate\n"
    "       zimla-cli check [--slot wvfm|freq|reso|vco1..vco9|y1..y9] FORMULA\n"
    "       zimla-cli dump FILE.zmv                 the preset as readable text, on stdout\n"
    "       zimla-cli pack FILE.txt -o FILE.zmv     readable text back to a preset file\n"
    "       zimla-cli list                          factory and user presets\n"
    "       zimla-cli info [RATE BLOCK]             the engine's rates for a host rate and block\n";

int info(int argc, char** argv, int first)
{
    long long rate = 44100, block = 512;
    // RATE and BLOCK come together or not at all: "info 48000" leaves one argument and is refused,
    // "info 48000 256" leaves two.
    if (argc - first != 0 && argc - first != 2)
        return zimla_cli::fail("info takes no arguments or RATE BLOCK");
    // The count is tested first, so argv[first + 1] is read only when it exists. The upper limits
    // also keep the later cast of block to int exact.
    if (argc - first == 2 && (!zimla_cli::parseInteger(argv[first], 1, 10'000'000, rate) ||
                              !zimla_cli::parseInteger(argv[first + 1], 1, 65536, block)))
        return zimla_cli::fail("info takes a whole number of hertz and a block of 1 to 65536 samples");

    // Declared first so that it is destroyed last, after the controller and the engine. The same
    // order lets the engine outlive `sound`, which is built on it.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto engine = SoundController::createEngine();
    SoundController sound(*engine);
    sound.prepareToPlay((double)rate, (int)block);
    // The facts are read only past this check, so the printed figures belong to a rate and block
    // that the engine accepted.
    if (!sound.isPrepared())
        return zimla_cli::fail("cannot play at " + std::to_string(rate) + " Hz with blocks of " +
                               std::to_string(block) + " samples");
    const EngineFacts facts = sound.facts();
    std::printf("Zimla %s\nhost rate %lld Hz, block %lld\ninternal rate %g Hz, block %d\nwave levels %d:",
                ZIMLA_VERSION, rate, block, facts.internalRate, facts.internalBlockSize,
                (int)facts.waveLevels.size());
    for (const auto& l : facts.waveLevels)
        std::printf(" %.2f Hz/%d", l.step, l.harmonics);
    std::printf("\n");
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        // A missing command is an error and goes to stderr with a failing status; requested help
        // goes to stdout with status 0, so it can be piped.
        std::fputs(usageText, stderr);
        return zimla_cli::failureExit;
    }
    const std::string command = argv[1];
    if (command == "help" || command == "--help" || command == "-h")
    {
        std::fputs(usageText, stdout);
        return 0;
    }
    // A new command needs a row here and its own lines in usageText, which is not derived from
    // this table.
    static const std::pair<const char*, int (*)(int, char**, int)> commands[] = {
        {"render", zimla_cli::render}, {"check", zimla_cli::check}, {"dump", zimla_cli::dump},
        {"pack", zimla_cli::pack},     {"list", zimla_cli::list},   {"info", info},
    };
    for (const auto& [name, run] : commands)
        if (command == name)
            return run(argc, argv, 2);
    return zimla_cli::fail("unknown command " + zimla_cli::quote(command) + " (zimla-cli help lists them)");
}
