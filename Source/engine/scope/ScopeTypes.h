// What the scope window and the formula health guard exchange with the engine: which signal is
// probed, the voice it comes from, the block load, and a guard's report of a slot that produced
// a non-number.
#pragma once

#include "common/SoundTypes.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <optional>

/** A signal of the probed voice, or the instrument's output. */
struct ProbePoint
{
    enum Kind
    {
        off,      // nothing probed: the audio thread copies nothing
        vcoPhase, // VCOk's phase, 0..1
        y,        // Yk
        waveform, // the waveform formula, before the filter
        filter,   // the filter's output, after the voice's fade, at the waveform's scale
        output    // the instrument's output, all voices mixed, after the volume
    } kind = off;
    int number = 1; // k of VCOk and Yk, 1..9

    /** One int that an atomic carries: 0 is off. */
    int code() const { return kind == off ? 0 : (int)kind * 16 + number; }
    static ProbePoint fromCode(int code)
    {
        ProbePoint p;
        p.kind = (Kind)std::clamp(code / 16, 0, (int)output);
        p.number = std::clamp(code % 16, 1, slotCount);
        return p;
    }
    bool operator==(const ProbePoint& o) const { return code() == o.code(); }
    /** "VCO1", "Y3", "WVFM", "filter", "output". */
    juce::String name() const;
};

/** The voice the probe follows: the last one started. voice is 0..7, -1 before any note. */
struct ProbedVoice
{
    int voice = -1;
    int note = -1;
};

/** How long the blocks of about the last second took, as a share of the time they cover. */
struct BlockLoad
{
    double average = 0.0;
    double peak = 0.0;
};

/** A voice whose formulas produced a non-number (NaN or an infinity) and was silenced. */
struct GuardTrip
{
    /** The first slot, in the order a voice computes them, that held a non-number; none (the
        filter itself went wrong) when every slot was finite. */
    std::optional<FormulaSlot> slot;
    int voice = 0; // 0..7
    int note = 0;  // MIDI note number

    /** "Y3 produced a non-number (voice 2, MIDI 64)", voices counted from 1 as users do. */
    juce::String message() const;
};

/** The slot's name as formulas and messages write it: "VCO1", "Y3", "WVFM", "FREQ", "RESO". */
juce::String slotName(FormulaSlot slot);
