// The LV2 plug-in as LV2 hosts see it. The bundle as the build wrote it, read by the LV2
// library's own tools: an instrument with a stereo output and no audio input, a MIDI input, its
// eleven parameters each under an address of its own, and the state interface. Then the plug-in
// played in jalv against a JACK server with the dummy backend (skipped where jackd cannot start):
// a new instance sounds (the start sound), at the pitch of the note a sequencer plays.
//
// The commands, with LV2_PATH set to the build's LV2 folder and the system's:
//   lv2ls;  lv2info https://zimla.org/plugins/zimla
//   jackd -n NAME --no-realtime -d dummy -r 44100 -p 512
//   jalv -n ZimlaLV2 https://zimla.org/plugins/zimla       (then the command "controls")
//   jack_midiseq seq 44100 0 69 22050
//   jack_connect seq:out ZimlaLV2:in
//   jack_rec -f take.wav -d 2 ZimlaLV2:audio_out_1 ZimlaLV2:audio_out_2
#include "JackTestSupport.h"
#include "ShellTestSupport.h"

#include <regex>
#include <set>

using namespace shell_test;
using namespace jack_test;

#ifdef ZIMLA_LV2_FOLDER
namespace
{
const juce::String pluginUri = "https://zimla.org/plugins/zimla";

// LV2_PATH names the build's bundle first, then the system's LV2 folder, where the core
// vocabulary tells what an instrument is.
struct BuiltBundleOnly
{
    BuiltBundleOnly()
    {
        const char* before = std::getenv("LV2_PATH");
        saved = before != nullptr ? std::optional<juce::String>(before) : std::nullopt;
        setenv("LV2_PATH", (juce::String(ZIMLA_LV2_FOLDER) + ":/usr/lib/lv2").toRawUTF8(), 1);
    }
    ~BuiltBundleOnly()
    {
        if (saved)
            setenv("LV2_PATH", saved->toRawUTF8(), 1);
        else
            unsetenv("LV2_PATH");
    }
    std::optional<juce::String> saved;
};

/** What follows `name` on the first line of lv2info's output that starts with it. */
juce::String field(const juce::String& info, const juce::String& name)
{
    for (const auto& line : juce::StringArray::fromLines(info))
        if (line.trim().startsWith(name))
            return line.trim().substring(name.length()).trim();
    return {};
}
} // namespace

TEST(Lv2Bundle, ListsAnInstrumentWithItsPortsParametersAndState)
{
    const BuiltBundleOnly lv2Path;
    const auto [listed, plugins] = run({"lv2ls"});
    ASSERT_EQ(listed, 0) << plugins;
    EXPECT_TRUE(juce::StringArray::fromLines(plugins).contains(pluginUri)) << plugins;

    const auto [code, info] = run({"lv2info", pluginUri});
    ASSERT_EQ(code, 0) << info;
    EXPECT_EQ(field(info, "Name:"), "Zimla") << info;
    EXPECT_EQ(field(info, "Class:"), "Instrument Plugin") << info;
    EXPECT_TRUE(info.contains("http://lv2plug.in/ns/ext/state#interface")) << info;

    // Ports: two audio outputs and no audio input.
    int audioIn = 0, audioOut = 0;
    for (const auto& port : juce::StringArray::fromTokens(info.replace("\n\tPort ", "\n\x01"), "\x01", ""))
        if (port.contains("http://lv2plug.in/ns/lv2core#AudioPort"))
            ++(port.contains("http://lv2plug.in/ns/lv2core#InputPort") ? audioIn : audioOut);
    EXPECT_EQ(audioIn, 0) << info;
    EXPECT_EQ(audioOut, 2) << info;

    // The control input takes MIDI. Parameters: eleven, each named and under its own address.
    const auto ttl = juce::File(ZIMLA_LV2_FOLDER).getChildFile("Zimla.lv2/dsp.ttl").loadFileAsString();
    const std::string text = ttl.toStdString();
    EXPECT_TRUE(std::regex_search(
        text,
        std::regex(R"re(a lv2:InputPort , atom:AtomPort ;[^\]]*midi:MidiEvent[^\]]*lv2:symbol "in")re")))
        << ttl;
    const std::regex parameter(R"re(plug:(\S+)\s+a lv2:Parameter ;\s+rdfs:label "([^"]*)")re");
    std::set<std::string> addresses, labels;
    for (auto m = std::sregex_iterator(text.begin(), text.end(), parameter); m != std::sregex_iterator(); ++m)
    {
        addresses.insert((*m)[1]);
        labels.insert((*m)[2]);
    }
    const std::set<std::string> names = {"volume", "portamento", "X1", "X2", "X3", "X4",
                                         "X5",     "X6",         "X7", "X8", "X9"};
    EXPECT_EQ(labels, names) << ttl;
    EXPECT_EQ(addresses, names) << ttl;
}

TEST(JackLv2, ANewInstancePlaysANoteInJalvAtItsPitch)
{
    TemporaryHome home;
    const juce::File work = home.folder.getChildFile("jalv-test");
    work.createDirectory();
    JackServer jackd(work);
    if (!jackd.up)
        GTEST_SKIP() << "jackd cannot start here, so the plug-in is not tried in jalv: " << jackd.why;

    const BuiltBundleOnly lv2Path;
    // jalv takes commands on its input and ends with it: the input stays open while it plays.
    // Its output goes out line by line (stdbuf), to be read while it runs.
    BackgroundProgram jalv({"stdbuf", "-oL", "jalv", "-n", "ZimlaLV2", pluginUri},
                           work.getChildFile("jalv.log"), true);
    ASSERT_TRUE(waitForPorts({"ZimlaLV2:audio_out_1", "ZimlaLV2:audio_out_2", "ZimlaLV2:in"}, 30000))
        << "jalv's ports did not appear:\n"
        << jalv.output() << "\n"
        << run({"jack_lsp"}).second;

    // jalv offers the eleven parameters as controls of their own.
    ASSERT_TRUE(jalv.send("controls\n"));
    juce::StringArray controls;
    for (int waited = 0; waited < 10000 && controls.size() < 11; waited += 100)
    {
        juce::Thread::sleep(100);
        controls.clear();
        for (auto line : juce::StringArray::fromLines(jalv.output()))
        {
            line = line.trimCharactersAtStart("> ");
            if (line.startsWith("zimla_"))
                controls.add(line.upToFirstOccurrenceOf(" =", false, false));
        }
    }
    controls.sort(true);
    EXPECT_EQ(controls.joinIntoString(" "),
              "zimla_portamento zimla_volume zimla_X1 zimla_X2 zimla_X3 zimla_X4 zimla_X5 zimla_X6 "
              "zimla_X7 zimla_X8 zimla_X9")
        << jalv.output();

    // A4 for half a second in every second.
    BackgroundProgram sequencer({"jack_midiseq", "seq", "44100", "0", "69", "22050"},
                                work.getChildFile("seq.log"));
    ASSERT_TRUE(waitForPorts({"seq:out"}, 10000)) << sequencer.output();
    const auto connected = run({"jack_connect", "seq:out", "ZimlaLV2:in"});
    ASSERT_EQ(connected.first, 0) << connected.second;

    const juce::File takeFile = work.getChildFile("take.wav");
    const auto recorded = run({"jack_rec", "-f", takeFile.getFullPathName(), "-d", "2",
                               "ZimlaLV2:audio_out_1", "ZimlaLV2:audio_out_2"},
                              20000);
    ASSERT_EQ(recorded.first, 0) << recorded.second;
    sequencer.stop();
    jalv.stop();
    jackd.server.stop();

    const Take take(takeFile);
    ASSERT_EQ(take.samples.getNumChannels(), 2);
    float peak = 0.0f;
    // The start sound's detuned oscillators cross zero more than once a period.
    const double pitch = autocorrelationPitchOf(take.samples, take.rate, peak);
    std::cout << "recorded " << take.samples.getNumSamples() / take.rate << " s at " << take.rate
              << " Hz: peak " << peak << ", pitch " << pitch << " Hz (A4 is 440 Hz)" << std::endl;
    EXPECT_GT(peak, 0.01f) << jalv.output();
    EXPECT_NEAR(pitch, 440.0, 440.0 * 0.005);
    // The right channel copies the left.
    for (int i = 0; i < take.samples.getNumSamples(); i += 97)
        ASSERT_EQ(take.samples.getSample(1, i), take.samples.getSample(0, i)) << i;
}
#endif
