// Test helper: drives a processor as a host does, with MIDI at host sample positions, and
// collects the left channel.
#pragma once

#include "engine/ZimlaEngine.h"

#include <vector>

struct HostNote
{
    int note;
    double start, end; // seconds
    int velocity = 100;
};

inline std::vector<float> renderNotes(ZimlaEngine& p, const std::vector<HostNote>& notes, double seconds,
                                      double rate = 44100.0, int block = 512)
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
        for (const auto& h : notes)
        {
            const int on = (int)(h.start * rate), off = (int)(h.end * rate);
            if (on >= start && on < start + n)
                midi.addEvent(juce::MidiMessage::noteOn(1, h.note, (juce::uint8)h.velocity), on - start);
            if (off >= start && off < start + n)
                midi.addEvent(juce::MidiMessage::noteOff(1, h.note), off - start);
        }
        p.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + n);
    }
    return out;
}

/** Sets up a sound from its three main formulas, played through the classic output stage,
    whose samples these tests know exactly (the clean stage has tests of its own). */
inline void setSound(ZimlaEngine& p, const char* wave, int filterType = 4, const char* freq = "0",
                     const char* reso = "0", int mode = 1)
{
    p.setOutputQuality(OutputQuality::classic);
    p.SetGobhonic(mode);
    p.filterType = filterType;
    p.setFormula(p.sound().waveform(), -1, wave);
    p.setFormula(p.sound().frequency(), -1, freq);
    p.setFormula(p.sound().resonance(), -1, reso);
}
