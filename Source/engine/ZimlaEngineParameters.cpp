// Host parameters: volume, portamento and the nine X sliders, with their names and texts, and
// the notifications that tell the host about a change.
#include "engine/ZimlaEngine.h"

#include <utility>

juce::String ZimlaEngine::getParameterName(int index)
{
    if (index == volumeParameter)
        return "volume";
    if (index == portamentoParameter)
        return "portamento";
    if (index >= firstSliderParameter && index < numParameters)
        return "X" + juce::String(index - firstSliderParameter + 1);
    return {};
}

float ZimlaEngine::getParameter(int index) const
{
    if (index == volumeParameter)
        return (float)volume;
    if (index == portamentoParameter)
        return (float)portamento;
    if (index >= firstSliderParameter && index < numParameters)
        return (float)sliderValues[index - firstSliderParameter];
    return 0.0f;
}

juce::String ZimlaEngine::getParameterText(int index) const
{
    return juce::String(getParameter(index), 2);
}

void ZimlaEngine::setParameter(int index, float value)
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

void ZimlaEngine::setParameterAndNotifyingHostIfItHasToBe(int index, float value)
{
    if (host != nullptr)
        host->setParameterNotifyingHost(index, value);
    else
        setParameter(index, value);
}

/** Sets a parameter now and holds back its notification until
    sendHeldParameterNotifications: what the preset reader does under the engine lock. */
void ZimlaEngine::setParameterNotifyingLater(int index, float value)
{
    setParameter(index, value);
    if (index >= 0 && index < numParameters)
        heldNotifications[(size_t)index] = value;
}

/** Tells the host the parameters held back since the last call. Message thread, engine
    lock not held. */
void ZimlaEngine::sendHeldParameterNotifications()
{
    for (int i = 0; i < numParameters; ++i)
        if (const auto value = std::exchange(heldNotifications[(size_t)i], std::nullopt))
            if (host != nullptr)
                host->notifyHostOfParameter(i, *value);
}

void ZimlaEngine::captureParameterDefaults()
{
    if (host != nullptr)
        host->captureParameterDefaults();
}
