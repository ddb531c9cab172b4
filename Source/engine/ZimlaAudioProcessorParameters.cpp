// Host parameters: volume, portamento and the nine X sliders, with their names and texts, and
// the notifications that tell the host about a change.
#include "engine/ZimlaAudioProcessor.h"

#include "engine/ZimlaHostParameter.h"

#include <utility>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

const juce::String ZimlaAudioProcessor::getParameterName(int index)
{
    if (index == volumeParameter)
        return "volume";
    if (index == portamentoParameter)
        return "portamento";
    if (index >= firstSliderParameter && index < numParameters)
        return "X" + juce::String(index - firstSliderParameter + 1);
    return {};
}

float ZimlaAudioProcessor::getParameter(int index)
{
    if (index == volumeParameter)
        return (float)volume;
    if (index == portamentoParameter)
        return (float)portamento;
    if (index >= firstSliderParameter && index < numParameters)
        return (float)sliderValues[index - firstSliderParameter];
    return 0.0f;
}

const juce::String ZimlaAudioProcessor::getParameterText(int index)
{
    return juce::String(getParameter(index), 2);
}

void ZimlaAudioProcessor::setParameter(int index, float value)
{
    if (index == volumeParameter)
        volume = value;
    else if (index == portamentoParameter)
        portamento = value;
    else if (index >= firstSliderParameter && index < numParameters)
    {
        const int k = index - firstSliderParameter;
        if ((double)value == sliderValues[k])
            return;
        sliderValues[k] = value;
        // The formulas read the slider's buffer, so only a thread holding the engine lock may
        // fill it. A host's automation between blocks finds the lock free; while a block is
        // being rendered the lock is not waited for, and the next block fills the buffer.
        const juce::ScopedTryLock engineLock(*this);
        if (engineLock.isLocked())
        {
            auto& b = sliderBuffers[k];
            std::fill(b.begin(), b.end(), (double)value);
        }
    }
}

void ZimlaAudioProcessor::setParameterAndNotifyingHostIfItHasToBe(int index, float value)
{
    setParameterNotifyingHost(index, value);
}

void ZimlaAudioProcessor::setParameterNotifyingLater(int index, float value)
{
    setParameter(index, value);
    if (index >= 0 && index < numParameters)
        heldNotifications[(size_t)index] = value;
}

void ZimlaAudioProcessor::sendHeldParameterNotifications()
{
    for (int i = 0; i < numParameters; ++i)
        if (const auto value = std::exchange(heldNotifications[(size_t)i], std::nullopt))
            sendParamChangeMessageToListeners(i, *value);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

void ZimlaAudioProcessor::captureParameterDefaults()
{
    for (auto* parameter : getParameters())
        if (auto* hostParameter = dynamic_cast<ZimlaHostParameter*>(parameter))
            hostParameter->captureDefault();
}
