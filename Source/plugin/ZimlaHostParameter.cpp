// The host parameters as parameter objects over the processor's indexed parameter calls.
#include "plugin/ZimlaHostParameter.h"

// Passes each value read and write on to the owning processor, so the object itself stores nothing
// but the declared default. The warning guard spans the code because the indexed calls are
// deprecated in JUCE.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
juce::String nameOf(juce::AudioProcessor& owner, int index)
{
    return owner.getParameterName(index);
}
} // namespace

ZimlaHostParameter::ZimlaHostParameter(juce::AudioProcessor& engine, int number)
    : juce::AudioProcessorParameterWithID(juce::ParameterID(nameOf(engine, number), 1),
                                          nameOf(engine, number)),
      owner(engine), index(number), defaultValue(engine.getParameter(number))
{
}

float ZimlaHostParameter::getValue() const
{
    return owner.getParameter(index);
}

void ZimlaHostParameter::setValue(float newValue)
{
    owner.setParameter(index, newValue);
}

void ZimlaHostParameter::captureDefault()
{
    // Limits only the declared default: a current value of 1.3 is declared as 1.0 while the
    // parameter stays at 1.3.
    defaultValue = juce::jlimit(0.0f, 1.0f, getValue());
}

juce::String ZimlaHostParameter::getText(float value, int maximumStringLength) const
{
    // Formats the value passed in, which need not be the current one.
    return juce::String(value, 2).substring(0, maximumStringLength);
}

float ZimlaHostParameter::getValueForText(const juce::String& text) const
{
    return text.trim().getFloatValue();
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
