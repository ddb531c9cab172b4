// The scope window: what the formulas of the probed voice compute, as a trace triggered on the
// voice's period, with its minimum, maximum and mean; the spectrum and level of the instrument's
// output; and the share of the block time the engine takes. With no note sounding, the probed
// signal is computed offline for a note of the sound as it stands, so that a formula can be seen
// before it is heard. Open while the editor's "scope" switch is on.
#pragma once

#include "editor/EditorFonts.h"
#include "plugin/EngineAccess.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <complex>
#include <vector>

class ScopeView : public juce::Component, private juce::Timer, private juce::ComboBox::Listener
{
public:
    explicit ScopeView(SoundController& sound);
    ~ScopeView() override; // the audio thread stops copying

    void paint(juce::Graphics&) override;
    void resized() override;

    /** One tick of the 30 Hz timer: takes the copied samples, or computes the offline plot when
        no note sounds, and repaints. */
    void refresh();

    /** What can be probed in the sound as it is now, in the list's order. */
    std::vector<ProbePoint> probeChoices() const;
    void choose(ProbePoint point);
    void setPeriods(int periods); // 1..4

    /** What the trace shows: the samples, whether they come from the offline computation, and
        the voice text above the trace. */
    const std::vector<float>& trace() const { return traceValues; }
    /** The output's spectrum in dB, bin k at k * binHz(); and its peak and RMS level, dBFS. */
    const std::vector<float>& spectrum() const { return spectrumDb; }
    double binHz() const;
    float peakLevel() const { return levelPeakDb; }
    float rmsLevel() const { return levelRmsDb; }
    bool showsOfflinePlot() const { return offline; }
    juce::String voiceText() const;

    juce::ComboBox probeBox{"probe"}, periodsBox{"periods"};

private:
    SoundController& sound;
    PlainLookAndFeel boxLook;

    // The newest copied frames, oldest first once unwrapped.
    std::vector<SignalProbe::Frame> history, incoming;
    int historyEnd = 0, historyFilled = 0;
    int ticksWithoutSound = 1000;

    // The offline plot, computed again when the sound or the probe changes.
    bool offline = true;
    std::vector<SignalProbe::Frame> offlineFrames;
    juce::MemoryBlock offlineSound;
    ProbePoint offlinePoint;

    std::vector<float> traceValues;
    bool traceTriggered = false;
    float traceMin = 0.0f, traceMax = 0.0f, traceMean = 0.0f;
    std::vector<float> spectrumDb, peakHoldDb;
    float levelPeakDb = -120.0f, levelRmsDb = -120.0f;
    std::vector<std::complex<double>> fftData;
    juce::Rectangle<int> traceArea, statsArea, spectrumArea, meterArea, header;

    void timerCallback() override { refresh(); }
    void comboBoxChanged(juce::ComboBox*) override;
    void fillProbeBox();
    /** The last `count` frames of what the view shows (live history or offline plot). */
    std::vector<SignalProbe::Frame> lastFrames(int count) const;
    void computeTrace(const std::vector<SignalProbe::Frame>& frames);
    void computeSpectrumAndLevel(const std::vector<SignalProbe::Frame>& frames);
    double rate() const;

    void paintScreen(juce::Graphics&, juce::Rectangle<int> area, const juce::String& caption) const;
    void paintTrace(juce::Graphics&) const;
    void paintSpectrum(juce::Graphics&) const;
    void paintMeters(juce::Graphics&) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ScopeView)
};

class ScopeWindow : public juce::DocumentWindow
{
public:
    /** `scopeToggle` is the switch that keeps the window open. The window comes back where it
        was last closed, at that size, for the life of the program. */
    ScopeWindow(SoundController& sound, juce::Button& scopeToggle);
    ~ScopeWindow() override;
    void closeButtonPressed() override;
    bool keyPressed(const juce::KeyPress&) override;

    ScopeView* view = nullptr;

private:
    juce::Button& owner;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ScopeWindow)
};
