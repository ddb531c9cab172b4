// The layers of the program, checked on its #include lines: the engine, the formula compiler,
// the presets and the curve model know nothing of the plug-in face, the editor or the
// application shell; the editor, the shell, the tools and the fuzz targets reach the engine only
// through its door (the editor and the shell find it in their processor through
// plugin/EngineAccess.h); the benchmarks measure the engine's parts from inside but know nothing
// above them; common/ (the shared types and helpers) depends on nothing of the program and
// serves everyone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const std::vector<std::string> lowerLayers = {"engine", "formula", "presets", "curves"};
const std::vector<std::string> upperLayers = {"plugin", "editor", "shell"};

/** What the editor, the shell, the tools and the fuzz targets may include from the layers below
    them. */
const std::vector<std::string> door = {"engine/SoundController.h",
                                       "plugin/EngineAccess.h", // the door of a processor's engine
                                       "curves/CFuncDrawer.h"}; // the curve editor draws the model

/** Allowed exceptions: (including file, included file), paths from the top of the repository. */
const std::vector<std::pair<std::string, std::string>> exceptions = {
    // The one place that pairs the processor with its editor for the plug-in wrappers.
    {"Source/shell/PluginEntry.cpp", "plugin/ZimlaAudioProcessorWithEditor.h"},
};

template <typename T>
bool contains(const std::vector<T>& list, const T& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

std::string firstComponent(const std::string& path)
{
    return path.substr(0, path.find('/'));
}

/** Why `file` (relative to the repository) may not include `included`, or empty. */
std::string violation(const std::string& file, const std::string& included)
{
    if (contains(exceptions, std::pair{file, included}))
        return {};
    const std::string target = firstComponent(included);
    const bool inSource = file.rfind("Source/", 0) == 0;
    const std::string layer = firstComponent(inSource ? file.substr(7) : file);

    if ((contains(lowerLayers, layer) || layer == "bench") && contains(upperLayers, target))
        return layer + "/ may not include " + target + "/";
    // The plug-in face owns the engine; the editor and the shell above it use the door.
    const bool throughDoorOnly = layer == "editor" || layer == "shell" || layer == "tools" || layer == "fuzz";
    if (throughDoorOnly && target == "plugin" && !contains(door, included))
        return layer + "/ reaches the engine only through engine/SoundController.h";
    // The tools read and write preset files as such; everything else goes through the door.
    const bool presetTool = layer == "tools" && target == "presets";
    if (throughDoorOnly && contains(lowerLayers, target) && !presetTool && !contains(door, included))
        return layer + "/ reaches the engine only through engine/SoundController.h";
    // The shared types and helpers everyone uses depend on nothing of the program.
    if (layer == "common" && target != "common" &&
        (contains(lowerLayers, target) || contains(upperLayers, target)))
        return "common/ includes nothing of the program but common/";
    if (layer == "editor" && target == "shell")
        return "editor/ may not include shell/";
    return {};
}

/** Every "file: included -> reason" in the sources under `root`. */
std::vector<std::string> violations(const fs::path& root)
{
    static const std::regex includeLine(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
    std::vector<std::string> found;
    for (const char* top : {"Source", "tools", "bench", "fuzz"})
        for (const auto& entry : fs::recursive_directory_iterator(root / top))
        {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
                continue;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            std::ifstream in(entry.path());
            std::smatch match;
            for (std::string line; std::getline(in, line);)
                if (std::regex_search(line, match, includeLine))
                    if (const std::string why = violation(file, match[1]); !why.empty())
                        found.push_back(file + ": " + match[1].str() + " -> " + why);
        }
    std::sort(found.begin(), found.end());
    return found;
}
} // namespace

TEST(Layers, IncludesFollowTheLayers)
{
    const auto found = violations(ZIMLA_SOURCE_ROOT);
    std::string report;
    for (const auto& v : found)
        report += v + "\n";
    EXPECT_TRUE(found.empty()) << report;
}

TEST(Layers, TheRulesCatchWhatTheyAreFor)
{
    const struct
    {
        const char* file;
        const char* included;
        bool allowed;
    } cases[] = {
        {"Source/editor/ZimlaEditor.cpp", "engine/SoundController.h", true},
        {"Source/editor/FuncEditor.cpp", "curves/CFuncDrawer.h", true},
        {"Source/editor/ZimlaEditor.cpp", "engine/ZimlaEngine.h", false},
        {"Source/editor/ZimlaEditor.cpp", "formula/Anal.h", false},
        {"Source/editor/ZimlaEditor.cpp", "shell/MainWindow.h", false},
        {"Source/shell/MainWindow.cpp", "engine/AudioProcessorWITHMidiInFilter.h", false},
        {"Source/shell/MainWindow.cpp", "editor/ZimlaEditor.h", true},
        {"Source/shell/PluginEntry.cpp", "plugin/ZimlaAudioProcessorWithEditor.h", true},
        {"Source/shell/MainWindow.cpp", "plugin/ZimlaAudioProcessor.h", false},
        {"Source/editor/ZimlaEditor.cpp", "plugin/EngineAccess.h", true},
        {"Source/plugin/ZimlaAudioProcessor.h", "engine/ZimlaEngine.h", true},
        {"Source/engine/ZimlaEngine.h", "plugin/ZimlaAudioProcessor.h", false},
        {"bench/BenchRendering.cpp", "engine/ZimlaEngine.h", true},
        {"bench/BenchRendering.cpp", "editor/ZimlaEditor.h", false},
        {"fuzz/fuzz_midi.cpp", "engine/SoundController.h", true},
        {"fuzz/fuzz_midi.cpp", "engine/ZimlaEngine.h", false},
        {"Source/engine/ZimlaEngineCore.cpp", "editor/ZimlaEditor.h", false},
        {"Source/formula/Anal.cpp", "shell/Main.h", false},
        {"Source/presets/PresetFiles.cpp", "common/SoundTypes.h", true},
        {"Source/editor/ZimlaEditor.cpp", "common/SoundTypes.h", true},
        {"Source/common/PerVoice.h", "common/SoundTypes.h", true},
        {"Source/common/SoundTypes.h", "engine/ZimlaEngine.h", false},
        {"tools/cli/Render.cpp", "engine/ZimlaEngine.h", false},
        {"tools/cli/PresetCommands.cpp", "presets/PresetText.h", true},
        {"tools/cli/Render.cpp", "juce_audio_formats/juce_audio_formats.h", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(violation(c.file, c.included).empty(), c.allowed) << c.file << " includes " << c.included;
}
