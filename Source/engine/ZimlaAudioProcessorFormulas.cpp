// Formula slots: compiling a slot with its order and type rules, recompiling the formulas that
// depend on a changed Y slot, and bringing the set of slots, curves and usage flags up to date.
// Everything here runs on the message thread with the engine lock held.
#include "engine/ZimlaAudioProcessor.h"

#include "formula/FormulaText.h"

namespace
{
const char* const defaultVcoText = "f * 1.1225 ^ ptb"; // the note, bent by up to a whole tone
// A constant reads no other slot, so creating a Y slot with this text never makes further slots
// necessary.
const char* const defaultYText = "1";
} // namespace

// Indices 0..8 select VCO1..9 and 9..17 select Y1..9, so 11 gives ySlots[2], which is Y3. The slot
// keeps its owner here, and a later commit may destroy it once no formula reads it.
CFormulEdit* ZimlaAudioProcessor::slotFor(int slotIndex) const
{
    if (slotIndex >= 0 && slotIndex < numSlots)
        return vcoSlots[slotIndex].get();
    if (slotIndex >= numSlots && slotIndex < 2 * numSlots)
        return ySlots[slotIndex - numSlots].get();
    return nullptr;
}

bool ZimlaAudioProcessor::isUsedByAnySlot(int usageByte) const
{
    // An absent slot counts as reading nothing, since VCO and Y slots come and go.
    auto uses = [usageByte](const std::unique_ptr<CFormulEdit>& s) { return s && s->usage[usageByte] != 0; };
    if (uses(waveformSlot) || uses(freqSlot) || uses(resoSlot))
        return true;
    for (int k = 0; k < numSlots; ++k)
        if (uses(vcoSlots[k]) || uses(ySlots[k]))
            return true;
    return false;
}

bool ZimlaAudioProcessor::setFormula(CFormulEdit* slot, int slotIndex, const juce::String& text)
{
    // Held until setBlocks is done, so that the audio thread cannot take the lock while the new
    // nodes still lack buffers.
    const juce::ScopedLock engineLock(*this);
    if (slot == nullptr)
        return false;
    slot->text = text;
    const bool ok = changeFormula(slot, slotIndex, {}, {});
    // Needed after a refusal too, because reverting a slot also builds a new tree, whose nodes
    // have no buffers yet.
    setBlocks(-1);
    return ok;
}

void ZimlaAudioProcessor::compileSlotText(CFormulEdit& slot)
{
    slot.anal.reset();
    slot.anal = std::make_unique<Anal>(slot.expandedText.toRawUTF8(), this);
}

void ZimlaAudioProcessor::revertSlot(CFormulEdit& slot)
{
    slot.text = slot.savedText;
    slot.expandedText = slot.savedExpandedText;
    compileSlotText(slot);
}

bool ZimlaAudioProcessor::changeFormula(CFormulEdit* slot, int slotIndex, juce::String g, juce::String h)
{
    // An empty pattern means "keep the current one"; it does not clear it.
    if (g.isNotEmpty())
        patternG = g;
    if (h.isNotEmpty())
        patternH = h;
    const juce::ScopedLock engineLock(*this);
    if (slot == nullptr)
        return false;

    // Expansion comes first so that the order rule below also sees slots that are read only
    // through a g or h pattern.
    slot->expandedText = InlineSubtititute(slot->text);

    // VCOi and Yi may only read higher-numbered VCO and Y slots, which are evaluated first.
    if (slotIndex != -1)
    {
        // VCO and Y slots of the same number share one rank: slot indices 2 (VCO3) and 11 (Y3)
        // both give 2. The fixed slots pass -1 and may read any of them.
        const int own = slotIndex % numSlots;
        for (const char* name : {"VCO", "Y"})
            for (int k : find(slot->expandedText, name))
                if (k <= own)
                {
                    pendingMessage = "Please, no \"Yj\" or \"VCOj\" in \"Yi\" or \"VCOi freq\" if j <= i";
                    // Nothing has been compiled yet, so the old tree is still in place and
                    // restoring the two texts is enough.
                    slot->text = slot->savedText;
                    slot->expandedText = slot->savedExpandedText;
                    return false;
                }
    }

    compileSlotText(*slot);
    // Type flags of zero mark a failed compilation. The old tree is already gone, so the revert
    // compiles the saved text again; the usage flags still describe that text, as setOccurence has
    // not run since.
    if (slot->anal->typeFlags == 0)
    {
        pendingMessage = slot->anal->errorText;
        revertSlot(*slot);
        return false;
    }
    slot->setOccurence();

    if (const char* message = phaseValuedSlotMessage())
    {
        pendingMessage = message;
        revertSlot(*slot);
        // Here the usage flags were already taken from the refused formula, so they are recomputed
        // from the restored one.
        slot->setOccurence();
        return false;
    }

    // Only a Y slot has its dependents recompiled, with its number passed counting from 1 (index
    // 11 gives 3). This precedes the commit because a failure reverts to the saved text, which the
    // commit overwrites.
    if (slotIndex >= numSlots && slotIndex < 2 * numSlots &&
        !recompileDependents(*slot, slotIndex - numSlots + 1))
        return false;

    commitSlot(*slot);
    return true;
}

// Looks at every frequency-like slot, not just the edited one, and returns null when none is S1
// valued. The Y slots are left out, so a Y may be S1 valued. The three fixed slots must exist; the
// VCO slots may be null.
const char* ZimlaAudioProcessor::phaseValuedSlotMessage() const
{
    // Every check runs so that the last applicable message stands.
    const char* message = nullptr;
    for (int k = numSlots - 1; k >= 0; --k)
        if (vcoSlots[k] && vcoSlots[k]->anal && (vcoSlots[k]->anal->typeFlags & S1))
            message = "syntax error : VCO's frequencies can not be a S1 valued number.";
    if (freqSlot->anal && (freqSlot->anal->typeFlags & S1))
        message = "syntax error : Frequency can not be a S1 valued number.";
    if (resoSlot->anal && (resoSlot->anal->typeFlags & S1))
        message = "syntax error : Resonance can not be a S1 valued number.";
    if (waveformSlot->anal && (waveformSlot->anal->typeFlags & S1))
        message = "syntax error : Wave Form can not be a S1 valued number.";
    return message;
}

bool ZimlaAudioProcessor::recompileDependents(CFormulEdit& changed, int i)
{
    const int yByte = CFormulEdit::usageY + i - 1;
    auto fail = [&](CFormulEdit* dependent)
    {
        revertSlot(changed);
        // Passing -1 skips the order check and the recompilation of further dependents.
        changeFormula(dependent, -1, {}, {}); // rebuilt against the restored Yi
        changed.setOccurence();
        // Set last, because a successful changeFormula above clears pendingMessage when it
        // commits.
        pendingMessage = "type not compatible";
        return false;
    };

    // Only lower-numbered slots can read Yi, so for Y3 the loop visits 2 and then 1. A dependent Y
    // goes through changeFormula as well and so recompiles its own dependents in turn.
    for (int j = i - 1; j >= 1; --j)
    {
        if (auto* vco = vcoSlots[j - 1].get();
            vco != nullptr && vco->usage[yByte] && !changeFormula(vco, j - 1, {}, {}))
            return fail(vco);
        // Yj has slot index j - 1 + 9, hence j + 8.
        if (auto* y = ySlots[j - 1].get();
            y != nullptr && y->usage[yByte] && !changeFormula(y, j + 8, {}, {}))
            return fail(y);
    }
    for (auto* fixed : {waveformSlot.get(), freqSlot.get(), resoSlot.get()})
        if (fixed->usage[yByte] && !changeFormula(fixed, -1, {}, {}))
            return fail(fixed);
    return true;
}

// Makes the slot's current texts the ones a later failure returns to, then derives slots, curves
// and flags from the usage of all present slots. It can re-enter itself through changeFormula when
// it creates a slot.
void ZimlaAudioProcessor::commitSlot(CFormulEdit& slot)
{
    pendingMessage.clear();
    slot.savedText = slot.text;
    slot.savedExpandedText = slot.expandedText;
    std::fill(std::begin(symbolUsage), std::end(symbolUsage), false);

    keepPatternInStep(patternG, CFormulEdit::usageLetterG);
    keepPatternInStep(patternH, CFormulEdit::usageLetterH);

    // Slots exist exactly while some formula reads them.
    for (int k = 0; k < numSlots; ++k)
    {
        const bool vcoUsed = isUsedByAnySlot(CFormulEdit::usageVco + k);
        if (vcoUsed && !vcoSlots[k])
        {
            // The slot is stored before it is compiled, so the nested commit finds it present and
            // does not create it again.
            vcoSlots[k] = std::make_unique<CFormulEdit>(defaultVcoText);
            changeFormula(vcoSlots[k].get(), k, {}, {});
        }
        else if (!vcoUsed && vcoSlots[k])
            vcoSlots[k].reset();
    }
    // Going upwards lets one pass release a chain: if Y1 goes and only Y1 read Y2, then Y2 is
    // found unused in the next step.
    for (int k = 0; k < numSlots; ++k)
    {
        const bool yUsed = isUsedByAnySlot(CFormulEdit::usageY + k);
        if (yUsed && !ySlots[k])
        {
            ySlots[k] = std::make_unique<CFormulEdit>(defaultYText);
            changeFormula(ySlots[k].get(), k + numSlots, {}, {});
        }
        else if (!yUsed && ySlots[k])
            ySlots[k].reset();
    }

    // Curves likewise; an ENV curve always comes with its release curve.
    for (int k = 0; k < numSlots; ++k)
    {
        const bool waveUsed = isUsedByAnySlot(CFormulEdit::usageWave + k);
        if (waveUsed && !waveCurves[k])
        {
            waveCurves[k] = CFuncDrawer::makeWave(k + 1);
            // Unlike the other curves, a wave needs its tables built as soon as it exists.
            updateWaveForm(waveCurves[k].get());
        }
        else if (!waveUsed)
            waveCurves[k].reset();

        const bool gUsed = isUsedByAnySlot(CFormulEdit::usageG + k);
        if (gUsed && !gCurves[k])
            gCurves[k] = CFuncDrawer::makeG(k + 1);
        else if (!gUsed)
            gCurves[k].reset();

        if (!isUsedByAnySlot(CFormulEdit::usageEnv + k))
        {
            envCurves[k].reset();
            relCurves[k].reset();
        }
        else
        {
            if (!envCurves[k])
                envCurves[k] = CFuncDrawer::makeEnv(k + 1);
            if (!relCurves[k])
                relCurves[k] = CFuncDrawer::makeRel(k + 1);
        }
        symbolUsage[k] = isUsedByAnySlot(CFormulEdit::usageX + k);
    }
    // Entries 0..8 hold the X sliders; the four usage bytes from usageVel on fill entries 9..12.
    for (int i = 0; i < 4; ++i)
        symbolUsage[numSlots + i] = isUsedByAnySlot(CFormulEdit::usageVel + i);

    // Highest first, because a slot's result depends on the allSameTime flags of the higher Y
    // slots it reads, which must already be up to date.
    for (int k = numSlots - 1; k >= 0; --k)
    {
        setAllTheSameTime(vcoSlots[k].get(), k);
        setAllTheSameTime(ySlots[k].get(), k);
    }
    setAllTheSameTime(freqSlot.get(), -1);
    setAllTheSameTime(resoSlot.get(), -1);
}

void ZimlaAudioProcessor::setAllTheSameTime(CFormulEdit* slot, int index)
{
    if (slot == nullptr)
        return;
    // Starts from "may be held" and lets any single per-sample source below clear it; nothing sets
    // it back.
    slot->allSameTime = true;

    if (slot->anal != nullptr)
        for (int i = 0; i < slot->anal->nodeCount; ++i)
            if (slot->anal->nodes[i].smoothPolicy == Stepped)
                slot->allSameTime = false;

    for (int b = CFormulEdit::usageVel; b <= CFormulEdit::usageAft; ++b)
        if (slot->usage[b])
            slot->allSameTime = false;
    for (int k = 0; k < numSlots; ++k)
        if (slot->usage[CFormulEdit::usageEnv + k] || slot->usage[CFormulEdit::usageX + k])
            slot->allSameTime = false;

    // Reading a VCO phase, or a higher Y that itself changes per sample, makes it per sample.
    for (int p = index + 1; p < numSlots; ++p)
    {
        if (slot->usage[CFormulEdit::usageVco + p])
            slot->allSameTime = false;
        if (slot->usage[CFormulEdit::usageY + p] && ySlots[p] && !ySlots[p]->allSameTime)
            slot->allSameTime = false;
    }
}
