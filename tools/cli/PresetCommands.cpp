// zimla-cli dump, pack and list: preset files as readable text and back, and the presets of
// the factory and user stores.
#include "CliSupport.h"
#include "Commands.h"
#include "engine/SoundController.h"
#include "presets/PresetText.h"

#include <cstdio>
#include <optional>

namespace zimla_cli
{
int dump(int argc, char** argv, int first)
{
    Arguments args(argc, argv, first);
    if (args.atEnd())
        return fail("dump needs a preset file FILE.zmv");
    const std::string path = args.take();
    if (!args.atEnd())
        return fail("dump takes one preset file");
    const juce::File file = fileFromArgument(path);
    juce::MemoryBlock block;
    if (!file.existsAsFile() || !file.loadFileAsData(block))
        return fail("cannot read " + quote(path));

    const std::string text =
        zimla_presets::blockToText(static_cast<const unsigned char*>(block.getData()), block.getSize());
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : failureExit;
}

int pack(int argc, char** argv, int first)
{
    Arguments args(argc, argv, first);
    std::optional<std::string> input, output;
    std::string error;
    while (!args.atEnd())
    {
        const std::string a = args.take();
        std::string value;
        if (a == "-o")
        {
            if (output)
                return fail("-o given twice");
            if (!args.valueOf(a, value, error))
                return fail(error);
            output = value;
        }
        else if (a.rfind("-", 0) == 0 && a.size() > 1)
            return fail("unknown option " + quote(a) + " for pack");
        else if (input)
            return fail("pack takes one text file");
        else
            input = a;
    }
    if (!input || !output)
        return fail("pack needs FILE.txt -o FILE.zmv");

    const juce::File source = fileFromArgument(*input);
    juce::MemoryBlock text;
    if (!source.existsAsFile() || !source.loadFileAsData(text))
        return fail("cannot read " + quote(*input));
    zimla_presets::Bytes block;
    zimla_presets::TextError textError;
    if (!zimla_presets::textToBlock(std::string(static_cast<const char*>(text.getData()), text.getSize()),
                                    block, textError))
        return fail(*input + ":" + std::to_string(textError.line) + ": " + textError.message);
    // An empty block is no preset, and writing it would delete the file it replaces.
    if (block.empty())
        return fail(*input + " holds no chunks: nothing to pack");

    // replaceWithData goes through a temporary file beside the target.
    const juce::File target = fileFromArgument(*output);
    if (target.isDirectory() || !target.getParentDirectory().isDirectory() ||
        !target.replaceWithData(block.data(), block.size()))
        return fail("cannot write " + quote(*output));
    return 0;
}

int list(int argc, char** argv, int first)
{
    if (Arguments(argc, argv, first).atEnd() == false)
        return fail("list takes no arguments");

    // The editor's enumeration: each store from index 0 until the first index without a
    // file, past files that cannot be read; deleted user presets keep their index but are not shown. Without
    // a user store folder there are no user presets, and asking the store would create the folder.
    const bool hasUserStore = SoundController::userPresetFolder().isDirectory();
    for (const bool factory : {true, false})
        for (int i = 0; factory || hasUserStore; ++i)
        {
            juce::String name;
            int category = 0;
            if (!SoundController::presetNameAndCategory({factory, i}, name, category))
            {
                if (!factory && SoundController::userPresetFileExists(i))
                    continue; // a damaged file; the presets after it are listed
                break;
            }
            if (category < 0 || category >= numPresetCategories)
                continue;
            std::printf("%-7s %3d  %-9s  %s\n", factory ? "factory" : "user", i,
                        presetCategoryNames[category], name.toRawUTF8());
        }
    return 0;
}
} // namespace zimla_cli
