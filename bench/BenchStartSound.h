// The bench's start sound: the start preset's formulas, curves and sliders, switched to
// polyphonic so that eight voices sound, in an engine holding eight keys at 44.1 kHz.
#pragma once

#include "engine/ZimlaEngine.h"

// Constructing StartSoundEngine prepares an engine, gives it the sound through startSound and
// setPoints, then renders one block that delivers the note-ons, so later block() calls render held
// voices only. The hand-written loop in BenchRendering.cpp reads its curves and sliders from such
// an engine but repeats the formulas in C++, so a formula changed here must change there too.
constexpr int startSoundHostBlock = 512;

inline void setPoints(CFuncDrawer& c, std::initializer_list<juce::Point<int>> points)
{
    c.points.assign(points);
    // Needs at least one point, since a + 1 must be able to meet end(). Three points give two
    // updates, one per neighbouring pair.
    for (auto a = c.points.begin(); a + 1 != c.points.end(); ++a)
        c.updateValues(a, a + 1);
}

/** The start sound's formulas, curves and sliders, in polyphonic mode. */
inline void startSound(ZimlaEngine& p)
{
    p.SetGobhonic(1);
    p.settings().filterType = 0;
    p.setFormula(p.sound().waveform(), -1,
                 "(WAVE1(VCO3) + WAVE1(VCO2) + WAVE1(VCO1)) * ENV2 * (1 + WAVE2(t * 8) * ENV3)");
    p.setFormula(p.sound().frequency(), -1, "(X1 + ENV5) * 20000");
    p.setFormula(p.sound().resonance(), -1, "X2");
    p.setFormula(p.sound().vco(0), 0, "f * 1.1225^ptb");
    // Slightly flat, as the next is slightly sharp: at f = 440 they run at 439.56 and 440.44 Hz.
    p.setFormula(p.sound().vco(1), 1, "f * 1.1225^ptb * 0.999");
    p.setFormula(p.sound().vco(2), 2, "f * 1.1225^ptb * 1.001");
    // Indices are one below the formulas' numbers: WAVE1 is waveCurves[0], ENV5 is envCurves[4].
    setPoints(*p.curves().waveCurves[0], {{0, 0}, {224, 198}});
    setPoints(*p.curves().waveCurves[1], {{0, 100}, {41, 0}, {81, 100}, {224, 100}});
    setPoints(*p.curves().envCurves[1], {{0, 0}, {61, 26}, {172, 26}});
    setPoints(*p.curves().relCurves[1], {{0, 0}, {17, 94}, {37, 94}});
    setPoints(*p.curves().envCurves[2], {{0, 94}, {76, 94}, {172, 42}});
    setPoints(*p.curves().relCurves[2], {{0, 0}, {2, 94}, {37, 94}});
    setPoints(*p.curves().envCurves[4], {{0, 48}, {51, 39}, {74, 46}, {172, 29}});
    setPoints(*p.curves().relCurves[4], {{0, 0}, {5, 94}, {37, 94}});
    // Must follow setPoints, as the wave tables are rebuilt from the curve's points.
    p.updateWaveForm(p.curves().waveCurves[0].get());
    p.updateWaveForm(p.curves().waveCurves[1].get());
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
    p.setParameter(2, 0.16f);
    for (int i = 3; i < 11; ++i)
        p.setParameter(i, 0.5f);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

struct StartSoundEngine
{
    explicit StartSoundEngine(bool threaded) : buffer(2, startSoundHostBlock)
    {
        p.prepareToPlay(44100.0, startSoundHostBlock);
        startSound(p);
        p.setOutputQuality(OutputQuality::classic); // the stage the hand-written loop copies
        p.settings().multiThread = threaded;
        // Keys 60, 63 and so on up to 81; no note-off ever follows.
        for (int n = 0; n < 8; ++n)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60 + 3 * n, (juce::uint8)100), 0);
        p.processBlock(buffer, midi);
    }
    void block()
    {
        // Drops the constructor's note-ons, which would otherwise be sent again with this block.
        midi.clear();
        p.processBlock(buffer, midi);
    }
    ZimlaEngine p;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
