// One of the eleven host parameters (volume, portamento, X1..X9) as the object a plug-in host
// sees: a stable ID (its name, so that every format gives each its own address), the declared
// default, and values, texts and changes that go through the processor's own parameter calls,
// so a host's automation behaves exactly as the editor's sliders do (no clamping, two-decimal
// texts, slider buffers filled).
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class ZimlaHostParameter : public juce::AudioProcessorParameterWithID
{
public:
    /** `number` is the processor's parameter index (0 volume, 1 portamento, 2..10 X1..X9). */
    ZimlaHostParameter(juce::AudioProcessor& engine, int number);

    /** Any thread, no lock: what the processor's getParameter reads. */
    float getValue() const override;
    /** Any thread, no lock: the processor's setParameter. */
    void setValue(float newValue) override;

    /** The value a new instance has; set by captureDefault when the start sound is loaded. */
    float getDefaultValue() const override { return defaultValue; }
    /** Takes the current value as the declared default (within 0..1, as hosts require).
        Message thread, before a host reads the parameters. */
    void captureDefault();

    juce::String getText(float value, int maximumStringLength) const override;
    float getValueForText(const juce::String& text) const override;

private:
    juce::AudioProcessor& owner;
    const int index;
    float defaultValue;
};
