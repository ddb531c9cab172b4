// The sound's own functions g(x, y, z) and h(x, y, z): the patterns exist while a formula calls
// them, and the protocol for changing a body. The expansion itself is in
// formula/PatternSubstitution.cpp.
#include "engine/ZimlaAudioProcessor.h"

#include "formula/PatternSubstitution.h"

juce::String ZimlaAudioProcessor::InlineSubtititute(const juce::String& text)
{
    return substitutePatterns(text, patternG, patternH);
}

void ZimlaAudioProcessor::keepPatternInStep(juce::String& pattern, int usageByte)
{
    // A pattern exists only while a formula calls it; a newly used one starts as 1.
    if (isUsedByAnySlot(usageByte))
    {
        if (pattern.isEmpty())
            pattern = "1";
    }
    else
        pattern.clear();
}

bool ZimlaAudioProcessor::TryToChangeAllFormulasAfterChangingSubtitutePatern()
{
    const juce::ScopedLock engineLock(*this);
    for (auto* fixed : {waveformSlot.get(), freqSlot.get(), resoSlot.get()})
        if (!changeFormula(fixed, mainSlotNumber, {}, {}))
            return false;
    for (int k = 0; k < numSlots; ++k)
    {
        if (vcoSlots[k] && !changeFormula(vcoSlots[k].get(), vcoSlotNumber(k), {}, {}))
            return false;
        if (ySlots[k] && !changeFormula(ySlots[k].get(), ySlotNumber(k), {}, {}))
            return false;
    }
    return true;
}

bool ZimlaAudioProcessor::changeSubstitutePattern(bool isG, const juce::String& newText)
{
    const juce::ScopedLock engineLock(*this);
    juce::String& pattern = isG ? patternG : patternH;
    const juce::String old = pattern;
    pattern = newText;
    const bool ok = TryToChangeAllFormulasAfterChangingSubtitutePatern();
    if (!ok)
    {
        // The failing slot's message is what the user must read; restoring the old pattern
        // recompiles successfully and would clear it.
        const juce::String message = pendingMessage;
        pattern = old;
        TryToChangeAllFormulasAfterChangingSubtitutePatern();
        pendingMessage = message;
    }
    setBlocks(-1);
    return ok;
}
