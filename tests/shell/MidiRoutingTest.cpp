// MIDI on its way to the processor: device messages through the on-screen keyboard's state
// into the player's queue, or straight into it when there is no keyboard.
#include "shell/MainComponentWithKeyboard.h"
#include "shell/MyAudioProcessorPlayer.h"

#include "plugin/EngineAccess.h"

#include <gtest/gtest.h>

namespace
{
// What the player hands the processor with its next block.
std::vector<juce::MidiMessage> nextBlock(juce::MidiMessageCollector& collector)
{
    // Taking a block empties the collector, so a second call returns only what was queued in
    // between. The messages are copied out because the buffer lives only as long as this call.
    juce::MidiBuffer buffer;
    collector.removeNextBlockOfMessages(buffer, 512);
    std::vector<juce::MidiMessage> messages;
    for (const auto event : buffer)
        messages.push_back(event.getMessage());
    return messages;
}

// Used only in failure messages, so that a wrong message count also shows which messages arrived.
juce::String describe(const std::vector<juce::MidiMessage>& messages)
{
    juce::StringArray texts;
    for (const auto& m : messages)
        texts.add(m.getDescription());
    return texts.joinIntoString("; ");
}

// The content is built on the engine and the player, so both are declared before it. A test reads
// results at two places: the keyboard state for what the keys show, and the player's collector for
// what the processor would get.
struct KeyboardContent : testing::Test
{
    KeyboardContent()
    {
        // The collector needs a sample rate before it can place messages in a block, so it is
        // reset before anything can send to it.
        player.getMidiMessageCollector().reset(44100.0);
        content = std::make_unique<MainComponentWithKeyboard>(*engine, player);
        receiver = content->GetMidiInputCallbackIfAny();
    }
    // The content goes first, while the engine and the player it was given still exist.
    ~KeyboardContent() override { content.reset(); }

    // No device stands behind these messages, hence the null source. The receiver must not be null
    // here.
    void send(const juce::MidiMessage& m) { receiver->handleIncomingMidiMessage(nullptr, m); }

    std::unique_ptr<juce::AudioProcessor> engine = createZimlaProcessor();
    MyAudioProcessorPlayer player;
    std::unique_ptr<MainComponentWithKeyboard> content;
    juce::MidiInputCallback* receiver = nullptr;
};
} // namespace

TEST_F(KeyboardContent, DeviceNotesShowOnTheKeysAndReachTheProcessor)
{
    ASSERT_NE(receiver, nullptr);
    // The cast picks the overload with a velocity of 0..127; a plain int would be ambiguous
    // between that one and the float one.
    send(juce::MidiMessage::noteOn(2, 60, (juce::uint8)100));
    EXPECT_TRUE(content->keyboardState.isNoteOn(2, 60));
    send(juce::MidiMessage::controllerEvent(2, 1, 64));
    send(juce::MidiMessage::noteOn(2, 60, (juce::uint8)0)); // a note-off in disguise
    EXPECT_FALSE(content->keyboardState.isNoteOn(2, 60));
    send(juce::MidiMessage::noteOn(3, 64, (juce::uint8)90));
    send(juce::MidiMessage::noteOff(3, 64, (juce::uint8)40));

    const auto block = nextBlock(player.getMidiMessageCollector());
    // This has to be an assertion that stops the test, because the lines below index the block.
    // Five were sent, and the controller must keep its place between the notes although it moves
    // no key.
    ASSERT_EQ(block.size(), 5u) << describe(block);
    EXPECT_TRUE(block[0].isNoteOn() && block[0].getChannel() == 2 && block[0].getVelocity() == 100);
    EXPECT_TRUE(block[1].isController() && block[1].getControllerValue() == 64);
    // Passing false makes isNoteOff reject a note-on with velocity 0, so this holds only if the
    // message was really turned into a note-off on its way through the keyboard state.
    EXPECT_TRUE(block[2].isNoteOff(false) && block[2].getNoteNumber() == 60 && block[2].getChannel() == 2)
        << "a velocity-0 note-on reaches the processor as a note-off: " << block[2].getDescription();
    EXPECT_TRUE(block[3].isNoteOn() && block[3].getChannel() == 3);
    EXPECT_TRUE(block[4].isNoteOff(false) && block[4].getNoteNumber() == 64);
}

// The JACK port's notes reach the processor by their own road; the keyboard only shows them,
// and plays nothing twice. Keys pressed meanwhile still play.
TEST_F(KeyboardContent, NotesPlayedElsewhereOnlyShowOnTheKeys)
{
    content->showNotePlayedElsewhere(juce::MidiMessage::noteOn(4, 62, (juce::uint8)100));
    EXPECT_TRUE(content->keyboardState.isNoteOn(4, 62));
    // The click falls between the two shown notes, while the first is still held, so it proves
    // that showing a note silences only that note and not the keys.
    content->keyboardState.noteOn(1, 48, 0.5f); // a key clicked on screen
    content->showNotePlayedElsewhere(juce::MidiMessage::noteOff(4, 62, (juce::uint8)0));
    EXPECT_FALSE(content->keyboardState.isNoteOn(4, 62));

    const auto block = nextBlock(player.getMidiMessageCollector());
    // One message, not three: neither the shown note-on nor the shown note-off was queued.
    ASSERT_EQ(block.size(), 1u) << describe(block);
    EXPECT_TRUE(block[0].isNoteOn() && block[0].getNoteNumber() == 48 && block[0].getChannel() == 1);
}

TEST_F(KeyboardContent, TheKeyboardPlaysOnTheChannelItIsGiven)
{
    // Channels 1 to 16 are taken as asked; 0, 17 and -3 lie outside and fall back to 1.
    const struct
    {
        int asked, played;
    } cases[] = {{5, 5}, {16, 16}, {1, 1}, {0, 1}, {17, 1}, {-3, 1}};
    for (const auto& c : cases)
    {
        content->SetMidiInChanelForKeyboardCompIfAny(c.asked);
        EXPECT_EQ(content->getKeyboardComponent().getMidiChannel(), c.played) << c.asked;
    }
}

// Senders stamp their messages on clocks of their own, or not at all. The queue must keep every
// message, in the order it came, whatever the stamp says.
TEST(PlayerWithoutKeyboard, ChannelMessagesMoveToChannelOne)
{
    MyAudioProcessorPlayer player;
    player.getMidiMessageCollector().reset(44100.0);
    // In seconds, the unit and clock against which the collector compares time stamps.
    const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    const juce::MidiMessage sent[] = {
        juce::MidiMessage::noteOn(7, 60, (juce::uint8)100),                      // no stamp at all
        juce::MidiMessage(juce::MidiMessage::pitchWheel(16, 9000), now + 100.0), // a clock ahead
        juce::MidiMessage(juce::MidiMessage::noteOn(9, 61, (juce::uint8)0), now - 100.0),
        juce::MidiMessage(juce::MidiMessage::midiClock(), now),
    };
    for (const auto& m : sent)
        player.handleIncomingMidiMessage(nullptr, m);

    const auto block = nextBlock(player.getMidiMessageCollector());
    ASSERT_EQ(block.size(), std::size(sent)) << describe(block);
    for (size_t i = 0; i < block.size(); ++i)
    {
        // Status bytes from 0xf0 up are system messages and carry no channel, for which JUCE
        // reports 0. Pitch wheel on channel 16 is 0xef, just below the limit; the MIDI clock is
        // 0xf8.
        const bool channelMessage = sent[i].getRawData()[0] < 0xf0;
        EXPECT_EQ(block[i].getChannel(), channelMessage ? 1 : 0) << block[i].getDescription();
        // Only the low four bits may change: a note-on for channel 7 goes from 0x96 to 0x90. The
        // velocity-0 note-on stays a note-on here, unlike on the way through the keyboard.
        EXPECT_EQ(block[i].getRawData()[0] & 0xf0, sent[i].getRawData()[0] & 0xf0);
        EXPECT_EQ(block[i].getRawDataSize(), sent[i].getRawDataSize());
        // The data bytes must arrive untouched. For the one-byte clock the length is 0 and the
        // comparison holds by itself.
        EXPECT_EQ(std::memcmp(block[i].getRawData() + 1, sent[i].getRawData() + 1,
                              (size_t)sent[i].getRawDataSize() - 1),
                  0);
    }
}

TEST_F(KeyboardContent, TheChannelFilterHearsTheOnScreenKeyboardOnlyOnChannelOne)
{
    SoundController sound(engineOf(*engine));
    int sinWave = -1;
    for (int i = 0; sinWave < 0; ++i)
    {
        juce::String name;
        int category = 0;
        // The lookup fails past the last factory preset, which ends the test here instead of
        // letting the loop run on without the name.
        ASSERT_TRUE(SoundController::presetNameAndCategory({true, i}, name, category));
        if (name == "Sin Wave")
            sinWave = i;
    }
    engine->prepareToPlay(44100.0, 512);
    sound.loadPreset({true, sinWave});

    // The note is always 69 on channel 1. A channel filter set to 3 therefore blocks it, while the
    // stored 3 has no effect when that filter is off.
    const struct
    {
        MidiInFilterSettings filter;
        bool heard;
    } cases[] = {
        {{false, 3, false, 0, 127}, true},
        {{true, 1, false, 0, 127}, true},
        {{true, 3, false, 0, 127}, false},
        {{false, 1, true, 70, 127}, false}, // A3 is below the range
    };
    for (const auto& c : cases)
    {
        sound.setMidiInFilter(c.filter);
        content->getKeyboardComponent().setMidiChannel(1);
        content->keyboardState.noteOn(1, 69, 0.9f); // as a click on the key would
        float loudest = 0.0f;
        // Eight blocks of 512 samples are about 93 ms at 44100 Hz, time for the attack to become
        // audible. The note-on is in the first block only, since each pass drains the collector.
        for (int block = 0; block < 8; ++block)
        {
            juce::AudioBuffer<float> audio(2, 512);
            audio.clear();
            juce::MidiBuffer midi;
            player.getMidiMessageCollector().removeNextBlockOfMessages(midi, 512);
            engine->processBlock(audio, midi);
            loudest = std::max(loudest, audio.getMagnitude(0, 0, 512));
        }
        // The note-off travels through the same queue as the note-on, so it has to be fetched from
        // the collector and handed to the engine.
        content->keyboardState.allNotesOff(1);
        juce::MidiBuffer release;
        player.getMidiMessageCollector().removeNextBlockOfMessages(release, 512);
        juce::AudioBuffer<float> audio(2, 512);
        // 200 blocks are about 2.3 seconds. The buffer is cleared after the first pass so that the
        // note-off is delivered once.
        for (int block = 0; block < 200; ++block) // the release dies away before the next case
        {
            engine->processBlock(audio, release);
            release.clear();
        }
        // The limit is 60 dB below full scale, so a faint remainder of the case before does not
        // count as heard.
        EXPECT_EQ(loudest > 1.0e-3f, c.heard) << "channel filter " << c.filter.filterChannel << " on "
                                              << c.filter.channel << ", loudest " << loudest;
    }
    engine->releaseResources();
}
