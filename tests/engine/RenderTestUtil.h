// Test helper: drives a processor as a host does, with MIDI at host sample positions, and
// collects the left channel.
#pragma once

#include "engine/ZimlaEngine.h"
#include "presets/PresetStores.h"

#include <vector>

struct HostNote
{
    int note;
    double start, end; // seconds
    int velocity = 100;
};

/** A MIDI message at a time in seconds. */
struct TimedMessage
{
    double time;
    juce::MidiMessage message;
};

/** Plays the messages at their times, in their order where they share a sample, and collects
    `seconds` of the left channel. */
inline std::vector<float> renderMessages(ZimlaEngine& p, const std::vector<TimedMessage>& messages,
                                         double seconds, double rate = 44100.0, int block = 512)
{
    const int total = (int)(seconds * rate);
    std::vector<float> out;
    out.reserve((size_t)total);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += block)
    {
        const int n = std::min(block, total - start);
        buffer.setSize(2, n, false, false, true);
        buffer.clear();
        midi.clear();
        for (const auto& m : messages)
            if (const int at = (int)(m.time * rate); at >= start && at < start + n)
                midi.addEvent(m.message, at - start);
        p.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + n);
    }
    return out;
}

inline std::vector<float> renderNotes(ZimlaEngine& p, const std::vector<HostNote>& notes, double seconds,
                                      double rate = 44100.0, int block = 512)
{
    std::vector<TimedMessage> messages;
    for (const auto& h : notes)
    {
        messages.push_back({h.start, juce::MidiMessage::noteOn(1, h.note, (juce::uint8)h.velocity)});
        messages.push_back({h.end, juce::MidiMessage::noteOff(1, h.note)});
    }
    return renderMessages(p, messages, seconds, rate, block);
}

/** Loads the factory preset of that name; false when there is none. */
inline bool loadFactoryPreset(ZimlaEngine& p, const juce::String& name)
{
    juce::String found;
    int category = 0;
    for (int i = 0; i < factoryPresetCount; ++i)
        if (readPresetNameAndCategory(true, i, found, category) && found == name)
        {
            p.load(true, i);
            return true;
        }
    return false;
}

/** Sets up a sound from its three main formulas, played through the classic output stage,
    whose samples these tests know exactly (the clean stage has tests of its own). */
inline void setSound(ZimlaEngine& p, const char* wave, int filterType = 4, const char* freq = "0",
                     const char* reso = "0", int mode = 1)
{
    p.setOutputQuality(OutputQuality::classic);
    p.SetGobhonic(mode);
    p.settings().filterType = filterType;
    p.setFormula(p.sound().waveform(), -1, wave);
    p.setFormula(p.sound().frequency(), -1, freq);
    p.setFormula(p.sound().resonance(), -1, reso);
}
