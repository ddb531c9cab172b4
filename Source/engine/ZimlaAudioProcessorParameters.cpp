// Host parameters: volume, portamento and the nine X sliders, with their names and texts.
#include "engine/ZimlaAudioProcessor.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

const juce::String ZimlaAudioProcessor::getParameterName(int index)
{
    if (index == 0)
        return "volume";
    if (index == 1)
        return "portamento";
    if (index >= 2 && index < numParameters)
        return "X" + juce::String(index - 1);
    return {};
}

float ZimlaAudioProcessor::getParameter(int index)
{
    if (index == 0)
        return (float)volume;
    if (index == 1)
        return (float)portamento;
    if (index >= 2 && index < numParameters)
        return (float)sliderValues[index - 2];
    return 0.0f;
}

const juce::String ZimlaAudioProcessor::getParameterText(int index)
{
    return juce::String(getParameter(index), 2);
}

void ZimlaAudioProcessor::setParameter(int index, float value)
{
    if (index == 0)
        volume = value;
    else if (index == 1)
        portamento = value;
    else if (index >= 2 && index < numParameters)
    {
        const int k = index - 2;
        if ((double)value == sliderValues[k])
            return;
        sliderValues[k] = value;
        // No lock: the block in progress may see part of the new value; processBlock makes
        // the buffer uniform again at the end of every block.
        auto& b = sliderBuffers[k];
        std::fill(b.begin(), b.end(), (double)value);
    }
}

void ZimlaAudioProcessor::setParameterAndNotifyingHostIfItHasToBe(int index, float value)
{
    setParameterNotifyingHost(index, value);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
