// The built VST3 and LV2 plug-ins loaded through JUCE's own hosting classes, as a host loads
// them: an instrument with a stereo output, the parameters of the committed list, two instances
// playing at once on two threads, a saved state that gives a new instance the same sound and the
// parameters the host set, the MIDI controllers reaching the synth, the factory sounds as
// the host's programs, and the editor's window resized by the host.
//
// This program compiles JUCE itself, with hosting on, and knows Zimla only as the plug-ins do
// from outside: the one sound it builds for the controllers is written as preset chunks here.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
enum class Kind
{
    vst3,
    lv2
};

const juce::String pluginUri = "https://zimla.org/plugins/zimla";

// The formats live on the message thread for the whole run.
struct Formats
{
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;

    juce::PluginDescription describe(Kind kind)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        if (kind == Kind::vst3)
            vst3.findAllTypesForFile(found, ZIMLA_VST3_BUNDLE);
        else
        {
            lv2.searchPathsForPlugins(juce::FileSearchPath(ZIMLA_LV2_FOLDER), false, false);
            lv2.findAllTypesForFile(found, pluginUri);
        }
        return found.isEmpty() ? juce::PluginDescription() : *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> create(Kind kind, double rate = 44100.0, int block = 512)
    {
        juce::String error;
        auto& format = kind == Kind::vst3 ? (juce::AudioPluginFormat&)vst3 : (juce::AudioPluginFormat&)lv2;
        auto instance = format.createInstanceFromDescription(describe(kind), rate, block, error);
        EXPECT_NE(instance, nullptr) << error;
        if (instance != nullptr)
            instance->prepareToPlay(rate, block);
        return instance;
    }
};

Formats* theFormats = nullptr; // made and deleted by main, inside JUCE's lifetime

Formats& formats()
{
    return *theFormats;
}

/** (host sample, message) pairs in time order. */
using Script = std::vector<std::pair<int, juce::MidiMessage>>;

/** The left channel of `totalSamples` played in blocks of `block`; every block's right channel
    must copy its left. */
std::vector<float> play(juce::AudioPluginInstance& p, const Script& script, int totalSamples, int block = 512)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    size_t next = 0;
    for (int start = 0; start < totalSamples; start += block)
    {
        const int n = std::min(block, totalSamples - start);
        buffer.setSize(2, n, false, false, true);
        buffer.clear();
        midi.clear();
        for (; next < script.size() && script[next].first < start + n; ++next)
            midi.addEvent(script[next].second, script[next].first - start);
        p.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + n);
        for (int i = 0; i < n; ++i)
            if (buffer.getSample(1, i) != buffer.getSample(0, i))
            {
                ADD_FAILURE() << "the right channel differs from the left at " << start + i;
                return out;
            }
    }
    return out;
}

const Script aNote = {{100, juce::MidiMessage::noteOn(1, 69, (juce::uint8)100)},
                      {15000, juce::MidiMessage::noteOff(1, 69)}};

float peakOf(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (const float s : samples)
        peak = std::max(peak, std::abs(s));
    return peak;
}

juce::AudioProcessorParameter* parameterNamed(juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* parameter : p.getParameters())
        if (parameter->getName(100) == name)
            return parameter;
    return nullptr;
}

juce::StringArray committedParameterNames()
{
    juce::StringArray names;
    names.addLines(juce::File(ZIMLA_PARAMETER_LIST).loadFileAsString());
    names.removeEmptyStrings();
    return names;
}

// A sound as preset chunks: tag, then a length and zero-terminated text, or an integer.
void textChunk(juce::MemoryOutputStream& out, const char* tag, const juce::String& text)
{
    out.write(tag, 4);
    out.writeInt((int)text.getNumBytesAsUTF8() + 1);
    out.write(text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
}
void intChunk(juce::MemoryOutputStream& out, const char* tag, int value)
{
    out.write(tag, 4);
    out.writeInt(value);
}

/** Gives the instance `block` as the plug-in's own state, in the host state of its format. */
void loadPluginState(Kind kind, juce::AudioPluginInstance& p, const juce::MemoryBlock& block)
{
    juce::MemoryBlock hostState;
    p.getStateInformation(hostState);
    if (kind == Kind::vst3)
    {
        // The host keeps the component's state in base64 inside its own XML.
        auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int)hostState.getSize());
        ASSERT_NE(xml, nullptr);
        auto* component = xml->getChildByName("IComponent");
        ASSERT_NE(component, nullptr);
        component->deleteAllTextElements();
        component->addTextElement(block.toBase64Encoding());
        hostState.reset();
        juce::AudioProcessor::copyXmlToBinary(*xml, hostState);
    }
    else
    {
        // An LV2 state in Turtle, the plug-in's block a base64 string under its state key.
        juce::String turtle = hostState.toString();
        const juce::String key = "<" + pluginUri + ":StateString>";
        ASSERT_TRUE(turtle.contains(key)) << turtle;
        const int quote = turtle.indexOf(turtle.indexOf(key), "\"");
        const int end = turtle.indexOf(quote + 1, "\"");
        turtle = turtle.substring(0, quote + 1) + block.toBase64Encoding() + turtle.substring(end);
        hostState.replaceAll(turtle.toRawUTF8(), turtle.getNumBytesAsUTF8());
    }
    p.setStateInformation(hostState.getData(), (int)hostState.getSize());
}

class PluginHost : public testing::TestWithParam<Kind>
{
};

const char* formatName(const testing::TestParamInfo<Kind>& info)
{
    return info.param == Kind::vst3 ? "VST3" : "LV2";
}
} // namespace

TEST_P(PluginHost, LoadsAsAnInstrumentWithTheCommittedParameters)
{
    const auto description = formats().describe(GetParam());
    EXPECT_EQ(description.name, "Zimla");
    EXPECT_EQ(description.manufacturerName, "Zimla");
    EXPECT_TRUE(description.isInstrument);
    EXPECT_EQ(description.numInputChannels, 0);
    EXPECT_EQ(description.numOutputChannels, 2);
    if (GetParam() == Kind::vst3)
        EXPECT_EQ(description.version, "0.1.0");

    const auto p = formats().create(GetParam());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getTotalNumInputChannels(), 0);
    EXPECT_EQ(p->getTotalNumOutputChannels(), 2);
    // The plug-in's own parameters; a format adds its own (a bypass, VST3's MIDI controllers)
    // and may list them in another order.
    juce::StringArray names;
    for (auto* parameter : p->getParameters())
        if (const auto name = parameter->getName(100);
            name != "Bypass" && name != "Program" && !name.startsWith("MIDI CC "))
            names.add(name);
    auto committed = committedParameterNames();
    ASSERT_EQ(committed.size(), 11);
    names.sort(false);
    committed.sort(false);
    EXPECT_EQ(names.joinIntoString(","), committed.joinIntoString(","));
    for (const auto& name : committed)
    {
        auto* parameter = parameterNamed(*p, name);
        ASSERT_NE(parameter, nullptr) << name;
        EXPECT_TRUE(parameter->isAutomatable()) << name;
        // "Reset to default" gives back what the new instance plays with.
        EXPECT_NEAR(parameter->getDefaultValue(), parameter->getValue(), 1.0e-6) << name;
    }
    EXPECT_NEAR(parameterNamed(*p, "volume")->getValue(), 1.0f, 1.0e-6);
}

TEST_P(PluginHost, TwoInstancesPlayAtOnceOnTwoThreads)
{
    const auto a = formats().create(GetParam()), b = formats().create(GetParam());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::vector<float> outA, outB;
    std::thread first([&] { outA = play(*a, aNote, 22050); });
    std::thread second([&] { outB = play(*b, aNote, 22050); });
    first.join();
    second.join();
    // A new instance plays the start sound, and both play the same samples.
    EXPECT_GT(peakOf(outA), 0.05f);
    EXPECT_EQ(outA, outB);
}

TEST_P(PluginHost, ASavedStateGivesANewInstanceTheSameSoundAndTheHostsParameters)
{
    const auto first = formats().create(GetParam());
    ASSERT_NE(first, nullptr);
    parameterNamed(*first, "volume")->setValueNotifyingHost(0.5f);
    parameterNamed(*first, "X1")->setValueNotifyingHost(0.7f);
    const auto played = play(*first, aNote, 22050);
    juce::MemoryBlock state;
    first->getStateInformation(state);

    const auto reopened = formats().create(GetParam());
    ASSERT_NE(reopened, nullptr);
    reopened->setStateInformation(state.getData(), (int)state.getSize());
    EXPECT_EQ(play(*reopened, aNote, 22050), played);
    EXPECT_GT(peakOf(played), 0.02f);
    // An LV2 host hears of the restored values from the plug-in's output while it plays.
    EXPECT_NEAR(parameterNamed(*reopened, "volume")->getValue(), 0.5f, 1.0e-6);
    EXPECT_NEAR(parameterNamed(*reopened, "X1")->getValue(), 0.7f, 1.0e-6);
}

TEST_P(PluginHost, PitchBendModWheelAndKeyPressureReachTheSynth)
{
    const auto p = formats().create(GetParam());
    ASSERT_NE(p, nullptr);
    // Without a filter, each controller adds as much to what the held note plays.
    juce::MemoryOutputStream sound;
    textChunk(sound, "WVFM", "0.25 * (ptb + mdw + aft)");
    intChunk(sound, "FTYP", 4);
    intChunk(sound, "POLY", 1);
    loadPluginState(GetParam(), *p, sound.getMemoryBlock());

    const Script script = {{0, juce::MidiMessage::noteOn(1, 60, (juce::uint8)100)},
                           {1024, juce::MidiMessage::pitchWheel(1, 16383)},
                           {2048, juce::MidiMessage::controllerEvent(1, 1, 127)},
                           {3072, juce::MidiMessage::aftertouchChange(1, 60, 127)}};
    const auto out = play(*p, script, 4096);
    // Levels in the engine's voice scale: what the pitch bend alone gives, twice, three times.
    const float one = out[2000];
    EXPECT_GT(one, 0.001f);
    const struct
    {
        int sample;
        float times;
    } expected[] = {{1000, 0.0f}, {2000, 1.0f}, {3000, 2.0f}, {4000, 3.0f}};
    for (const auto& e : expected)
        EXPECT_NEAR(out[(size_t)e.sample], e.times * one, 0.01f * one) << "at " << e.sample;
}

TEST_P(PluginHost, AStopAndNewStartLeavesNoVoiceSounding)
{
    const auto p = formats().create(GetParam());
    ASSERT_NE(p, nullptr);
    // The note's release still sounds when the host stops; then a second bounce (release and
    // prepare) and a new buffer size (a prepare alone) play nothing without MIDI.
    const Script shortNote = {{0, juce::MidiMessage::noteOn(1, 69, (juce::uint8)100)},
                              {13230, juce::MidiMessage::noteOff(1, 69)}};
    const auto first = play(*p, shortNote, 17640);
    ASSERT_GT(peakOf({first.end() - 512, first.end()}), 0.001f);
    p->releaseResources();
    p->prepareToPlay(44100.0, 512);
    EXPECT_EQ(peakOf(play(*p, {}, 44100)), 0.0f) << "after a release and a prepare";
    play(*p, shortNote, 17640);
    p->prepareToPlay(44100.0, 128);
    EXPECT_EQ(peakOf(play(*p, {}, 44100, 128)), 0.0f) << "after a new block size";
}

TEST_P(PluginHost, ANoteHeldOverANewStartEndsAtItsNoteOff)
{
    const auto p = formats().create(GetParam());
    ASSERT_NE(p, nullptr);
    const auto held = play(*p, {{0, juce::MidiMessage::noteOn(1, 69, (juce::uint8)100)}}, 22050);
    ASSERT_GT(peakOf(held), 0.05f);
    p->releaseResources();
    p->prepareToPlay(44100.0, 256);
    // A VST3 keeps the key the host still holds; the LV2 host makes a new instance, which may not.
    const auto after = play(*p, {}, 4410, 256);
    if (GetParam() == Kind::vst3)
        EXPECT_GT(peakOf(after), 0.5f * peakOf({held.end() - 2048, held.end()}));
    play(*p, {{0, juce::MidiMessage::noteOff(1, 69)}}, 44100 * 3 + 4410, 256);
    EXPECT_EQ(peakOf(play(*p, {}, 22050, 256)), 0.0f);
}

TEST_P(PluginHost, EveryStartRendersTheSameRegionAlike)
{
    const auto p = formats().create(GetParam(), 48000.0, 256);
    ASSERT_NE(p, nullptr);
    const Script region = {{2400, juce::MidiMessage::noteOn(1, 60, (juce::uint8)100)},
                           {4800, juce::MidiMessage::noteOn(1, 64, (juce::uint8)90)},
                           {14400, juce::MidiMessage::noteOff(1, 60)},
                           {16800, juce::MidiMessage::noteOff(1, 64)}};
    const auto first = play(*p, region, 28800, 256);
    EXPECT_GT(peakOf(first), 0.02f);
    // A bounce, then an export of the same region (its releases still sounding at its end),
    // each after a new start.
    p->releaseResources();
    p->prepareToPlay(48000.0, 256);
    EXPECT_EQ(play(*p, region, 28800, 256), first);
    p->prepareToPlay(48000.0, 512);
    EXPECT_EQ(play(*p, region, 28800, 256), first);
}

/** The name of the sound an instance holds: the PGNM chunk of its state. */
juce::String soundNameOf(Kind kind, juce::AudioPluginInstance& p)
{
    juce::MemoryBlock hostState, block;
    p.getStateInformation(hostState);
    if (kind == Kind::vst3)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int)hostState.getSize());
        if (xml == nullptr || xml->getChildByName("IComponent") == nullptr)
            return {};
        block.fromBase64Encoding(xml->getChildByName("IComponent")->getAllSubText().trim());
    }
    else
    {
        const juce::String turtle = hostState.toString();
        const int key = turtle.indexOf("<" + pluginUri + ":StateString>");
        if (key < 0)
            return {};
        const int quote = turtle.indexOf(key, "\"");
        block.fromBase64Encoding(turtle.substring(quote + 1, turtle.indexOf(quote + 1, "\"")));
    }
    juce::MemoryInputStream in(block, false);
    char tag[4] = {};
    if (in.read(tag, 4) != 4 || juce::String(tag, 4) != "PGNM")
        return {};
    const int length = in.readInt();
    return juce::String::fromUTF8(static_cast<const char*>(block.getData()) + 8, std::max(0, length - 1));
}

TEST(PluginHostLv2, EveryPresetOfTheBundleLoadsItsSound)
{
    const auto p = formats().create(Kind::lv2);
    ASSERT_NE(p, nullptr);
    // The host lists the bundle's presets as programs: the factory sounds.
    ASSERT_EQ(p->getNumPrograms(), 86);
    juce::StringArray names;
    for (int i = 0; i < p->getNumPrograms(); ++i)
    {
        const auto label = p->getProgramName(i);
        names.add(label);
        p->setCurrentProgram(i);
        EXPECT_EQ(soundNameOf(Kind::lv2, *p), label) << "preset " << i;
    }
    EXPECT_TRUE(names.contains("Space Invaders Lead"));
    // Loading one after another sound: it plays that sound, as a new instance with it does.
    p->setCurrentProgram(names.indexOf("Sin Wave") >= 0 ? names.indexOf("Sin Wave") : 1);
    const auto index = names.indexOf("Space Invaders Lead");
    p->setCurrentProgram(index);
    const auto fresh = formats().create(Kind::lv2);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(play(*p, aNote, 22050), play(*fresh, aNote, 22050));
}

/** The factory sounds' names in the store's order, from their text sources. */
juce::StringArray factorySoundNames()
{
    auto files =
        juce::File(ZIMLA_FACTORY_PRESET_SOURCES).findChildFiles(juce::File::findFiles, false, "*.txt");
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    juce::StringArray names;
    for (const auto& file : files)
        names.add(juce::StringArray::fromLines(file.loadFileAsString())[0]
                      .fromFirstOccurrenceOf("PGNM ", false, false)
                      .unquoted());
    return names;
}

/** The host's number of the program of that name, -1 for none. */
int programNamed(juce::AudioPluginInstance& p, const juce::String& name)
{
    for (int i = 0; i < p.getNumPrograms(); ++i)
        if (p.getProgramName(i) == name)
            return i;
    return -1;
}

TEST_P(PluginHost, ListsTheFactorySoundsAsItsProgramsAndLoadsThem)
{
    const auto p = formats().create(GetParam());
    ASSERT_NE(p, nullptr);
    const auto expected = factorySoundNames();
    ASSERT_EQ(expected.size(), 86);
    ASSERT_EQ(p->getNumPrograms(), expected.size());
    juce::StringArray names;
    for (int i = 0; i < p->getNumPrograms(); ++i)
        names.add(p->getProgramName(i));
    if (GetParam() == Kind::vst3)
        EXPECT_EQ(names, expected); // the program list, in the store's order
    else
    {
        // An LV2 host lists the bundle's presets in an order of its own.
        auto sorted = expected;
        sorted.sort(false);
        names.sort(false);
        EXPECT_EQ(names, sorted);
    }

    // A program change plays the program's sound, as a new instance with that sound does.
    const int sine = programNamed(*p, "Sin Wave");
    ASSERT_GE(sine, 0);
    p->setCurrentProgram(sine);
    EXPECT_EQ(soundNameOf(GetParam(), *p), "Sin Wave");
    EXPECT_EQ(p->getCurrentProgram(), sine);
    const auto fresh = formats().create(GetParam());
    ASSERT_NE(fresh, nullptr);
    const auto startSound = play(*fresh, aNote, 22050);
    const auto sineNote = play(*p, aNote, 22050);
    EXPECT_GT(peakOf(sineNote), 0.02f);
    EXPECT_NE(sineNote, startSound);
    const auto other = formats().create(GetParam());
    ASSERT_NE(other, nullptr);
    other->setCurrentProgram(programNamed(*other, "Sin Wave"));
    EXPECT_EQ(play(*other, aNote, 22050), sineNote);
}

TEST_P(PluginHost, ARestoredSessionKeepsItsSoundWhateverProgramArrivesWithIt)
{
    // The session: a factory sound at a volume the user set.
    juce::MemoryBlock session;
    std::vector<float> sessionNote;
    {
        const auto saved = formats().create(GetParam());
        ASSERT_NE(saved, nullptr);
        saved->setCurrentProgram(programNamed(*saved, "Sin Wave"));
        parameterNamed(*saved, "volume")->setValueNotifyingHost(0.5f);
        sessionNote = play(*saved, aNote, 22050); // a VST3 hears of the value in a block
        saved->getStateInformation(session);
    }
    // The program then the state, as any format may; the state then a program the host kept
    // beside it, as a VST3 host may. An LV2 host's program is a whole state itself.
    for (const bool programFirst : {true, false})
    {
        if (!programFirst && GetParam() == Kind::lv2)
            continue;
        const auto p = formats().create(GetParam());
        ASSERT_NE(p, nullptr);
        const int other = programNamed(*p, "Growl Bass FM");
        ASSERT_GE(other, 0);
        if (programFirst)
            p->setCurrentProgram(other);
        p->setStateInformation(session.getData(), (int)session.getSize());
        if (!programFirst)
            p->setCurrentProgram(other);
        EXPECT_EQ(soundNameOf(GetParam(), *p), "Sin Wave")
            << (programFirst ? "program first" : "state first");
        EXPECT_EQ(play(*p, aNote, 22050), sessionNote) << (programFirst ? "program first" : "state first");
    }
}

// The host's window of the plug-in's editor dragged to a size, as JUCE's hosts do it. The VST3
// host first asks the plug-in for the nearest size it takes (the layout's aspect, 75 to 200 %)
// and gives it that; the LV2 host, which has no way to ask, gives the size as it is and the
// editor draws at the largest zoom that fits. Either way a session saved then opens its editor
// at the size the editor took.
TEST_P(PluginHost, TheEditorsWindowResizesWithTheLayoutsAspectAndReopensAtItsSize)
{
    const struct
    {
        const char* what;
        int width, height;  // dragged to
        int takenW, takenH; // the editor's size then
    } cases[] = {
        {"1.3 times", 1664, 743, 1664, 743},
        {"1.75 times, a pixel off the aspect", 2240, 1001, 2240, 1000},
        {"too wide", 2000, 600, 1345, 600},
        {"beyond the largest", 3200, 1428, 2560, 1142},
        {"below the smallest", 640, 286, 960, 429},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto p = formats().create(GetParam());
        ASSERT_NE(p, nullptr);
        juce::MemoryBlock session;
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor(p->createEditorIfNeeded());
            ASSERT_NE(editor, nullptr);
            juce::Component window;
            window.addToDesktop(0);
            window.addAndMakeVisible(*editor);
            window.setVisible(true);
            EXPECT_EQ(editor->getWidth(), 1280); // a new instance opens at 100 %
            EXPECT_EQ(editor->getHeight(), 571);
            editor->setSize(c.width, c.height);
            if (GetParam() == Kind::vst3)
            {
                EXPECT_EQ(editor->getWidth(), c.takenW);
                EXPECT_EQ(editor->getHeight(), c.takenH);
            }
            // The host's own scale (a denser screen) applies on top of the zoom, and leaves it.
            editor->setScaleFactor(2.0f);
            EXPECT_NEAR(editor->getWidth(), 2 * c.takenW, 2);
            EXPECT_NEAR(editor->getHeight(), 2 * c.takenH, 2);
            editor->setScaleFactor(1.0f);
            p->getStateInformation(session);
            window.removeChildComponent(editor.get());
        }
        const auto reopened = formats().create(GetParam());
        ASSERT_NE(reopened, nullptr);
        reopened->setStateInformation(session.getData(), (int)session.getSize());
        std::unique_ptr<juce::AudioProcessorEditor> editor(reopened->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->getWidth(), c.takenW);
        EXPECT_EQ(editor->getHeight(), c.takenH);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PluginHost, testing::Values(Kind::vst3, Kind::lv2), formatName);

void prepareBareXServer(); // editor/BareXServer.cpp: the atoms a window manager would bring

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    prepareBareXServer();
    // A home of its own: no plug-in a user installed is found instead of the built ones.
    const juce::File home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                .getNonexistentChildFile("zimla-host-tests-home", {}, false);
    home.createDirectory();
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        auto f = std::make_unique<Formats>();
        theFormats = f.get();
        result = RUN_ALL_TESTS();
        theFormats = nullptr;
    }
    home.deleteRecursively();
    return result;
}
