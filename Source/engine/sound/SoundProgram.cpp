// A sound program's slots: compiling a slot with its order and type rules, recompiling the
// formulas that depend on a changed Y slot, bringing the set of slots and usage flags up to
// date, and the g and h patterns with their change protocol (the expansion itself is in
// formula/PatternSubstitution.cpp). Message thread; the engine lock only while the program plays.
#include "engine/sound/SoundProgram.h"

#include "formula/FormulaText.h"
#include "formula/PatternSubstitution.h"
#include "presets/readAndWriteDataChunk.h"

#include <algorithm>

namespace
{
const char* const defaultVcoText = "f * 1.1225 ^ ptb"; // the note, bent by up to a whole tone
const char* const defaultYText = "1";

/** The slot number (as slotIndex, 0..17) of a VCO or Y slot, or -1 for the main three. */
int slotNumberOf(const SoundProgram& p, const CFormulEdit* slot)
{
    for (int s = 0; s < orderedSlotCount; ++s)
        if (p.slotFor(s) == slot)
            return s;
    return -1;
}

juce::String slotName(int slotNumber)
{
    return (slotNumber < SoundProgram::numSlots ? "VCO" : "Y") +
           juce::String(slotNumber % SoundProgram::numSlots + 1);
}
} // namespace

SoundProgram::SoundProgram(ZimlaEngine& e) : engine(e)
{
    waveformSlot = std::make_unique<CFormulEdit>("0");
    freqSlot = std::make_unique<CFormulEdit>("0");
    resoSlot = std::make_unique<CFormulEdit>("0");
    for (auto* slot : {waveformSlot.get(), freqSlot.get(), resoSlot.get()})
        changeFormula(slot, mainSlotNumber, {}, {});
}

SoundProgram::~SoundProgram() = default;

std::unique_ptr<SoundProgram> SoundProgram::copy() const
{
    auto twin = std::make_unique<SoundProgram>(engine);
    twin->patternG = patternG;
    twin->patternH = patternH;
    std::copy(std::begin(slotOrder), std::end(slotOrder), twin->slotOrder);
    twin->slotOrderCount = slotOrderCount;
    std::copy(std::begin(symbolUsage), std::end(symbolUsage), twin->symbolUsage);
    // Slots are made first and compiled after, in evaluation order, so that a formula naming
    // a Y slot finds it with its types, as it did when it was compiled here.
    for (int key = 0; key < keyCount; ++key)
        if (const CFormulEdit* from = slotAtKey(key))
        {
            std::unique_ptr<CFormulEdit>* to = key == waveformKey    ? &twin->waveformSlot
                                               : key == frequencyKey ? &twin->freqSlot
                                               : key == resonanceKey ? &twin->resoSlot
                                               : key < numSlots      ? &twin->vcoSlots[key]
                                                                     : &twin->ySlots[key - numSlots];
            *to = std::make_unique<CFormulEdit>(from->text);
            CFormulEdit& slot = **to;
            slot.expandedText = from->expandedText;
            slot.savedText = from->savedText;
            slot.savedExpandedText = from->savedExpandedText;
            std::copy(std::begin(from->usage), std::end(from->usage), slot.usage);
            slot.allSameTime = from->allSameTime;
        }
    twin->forEachSlotInOrder([&](CFormulEdit& slot) { twin->compileSlotText(slot); });
    return twin;
}

CFormulEdit* SoundProgram::slotAtKey(int key) const
{
    switch (key)
    {
        case waveformKey:
            return waveformSlot.get();
        case frequencyKey:
            return freqSlot.get();
        case resonanceKey:
            return resoSlot.get();
        default:
            return slotFor(key);
    }
}

int SoundProgram::keyOf(const CFormulEdit* slot) const
{
    if (slot != nullptr)
        for (int key = 0; key < keyCount; ++key)
            if (slotAtKey(key) == slot)
                return key;
    return -1;
}

SoundProgram::CompilingHere::CompilingHere(const SoundProgram& program)
    : compiling(compilingProgramOf(program.engine)), previous(compiling)
{
    compiling = &program;
}

SoundProgram::CompilingHere::~CompilingHere()
{
    compiling = previous;
}

CFormulEdit* SoundProgram::slotFor(int slotIndex) const
{
    if (slotIndex >= 0 && slotIndex < numSlots)
        return vcoSlots[slotIndex].get();
    if (slotIndex >= numSlots && slotIndex < 2 * numSlots)
        return ySlots[slotIndex - numSlots].get();
    return nullptr;
}

bool SoundProgram::isUsedByAnySlot(int usageByte) const
{
    auto uses = [usageByte](const std::unique_ptr<CFormulEdit>& s) { return s && s->usage[usageByte] != 0; };
    if (uses(waveformSlot) || uses(freqSlot) || uses(resoSlot))
        return true;
    for (int k = 0; k < numSlots; ++k)
        if (uses(vcoSlots[k]) || uses(ySlots[k]))
            return true;
    return false;
}

void SoundProgram::compileSlotText(CFormulEdit& slot)
{
    const CompilingHere here(*this);
    slot.anal.reset();
    slot.anal = std::make_unique<Anal>(slot.expandedText.toRawUTF8(), &engine);
}

void SoundProgram::revertSlot(CFormulEdit& slot)
{
    slot.text = slot.savedText;
    slot.expandedText = slot.savedExpandedText;
    compileSlotText(slot);
}

bool SoundProgram::changeFormula(CFormulEdit* slot, int slotIndex, juce::String g, juce::String h)
{
    if (g.isNotEmpty())
        patternG = g;
    if (h.isNotEmpty())
        patternH = h;
    if (slot == nullptr)
        return false;

    slot->expandedText = InlineSubtititute(slot->text);

    // VCOi and Yi may only read higher-numbered VCO and Y slots, which are evaluated first. A
    // lower one that the slot read already (a preset may hold such slots) stays allowed, so
    // that the slot can still be edited and recompiled.
    if (slotIndex != mainSlotNumber)
    {
        const int own = slotIndex % numSlots;
        for (const char* name : {"VCO", "Y"})
        {
            const std::vector<int> before = find(slot->savedExpandedText, name);
            for (int k : find(slot->expandedText, name))
                if (k <= own && std::find(before.begin(), before.end(), k) == before.end())
                {
                    message = "Please, no \"Yj\" or \"VCOj\" in \"Yi\" or \"VCOi freq\" if j <= i";
                    slot->text = slot->savedText;
                    slot->expandedText = slot->savedExpandedText;
                    return false;
                }
        }
    }

    // Whatever its number, a slot must not read itself, directly or through other slots: no
    // order of computing them could serve it. (Lower-numbered slots that do not lead back are
    // fine; presets may hold them.)
    if (const int self = slotNumberOf(*this, slot); self >= 0 && wouldReadItself(self, slot->expandedText))
    {
        message = "Please, no \"" + slotName(self) + "\" that reads itself, directly or through other slots";
        slot->text = slot->savedText;
        slot->expandedText = slot->savedExpandedText;
        return false;
    }

    compileSlotText(*slot);
    if (slot->anal->typeFlags == 0)
    {
        // The message quotes the formula's own UTF-8, perhaps cut inside a character where it
        // ran out of room: read as UTF-8, with a cut character replaced.
        message = textFromChunkBytes(slot->anal->errorText, Anal::errorTextSize);
        revertSlot(*slot);
        return false;
    }
    slot->setOccurence();

    if (const char* refusal = phaseValuedSlotMessage())
    {
        message = refusal;
        revertSlot(*slot);
        slot->setOccurence();
        return false;
    }

    if (slotIndex >= numSlots && slotIndex < 2 * numSlots &&
        !recompileDependents(*slot, slotIndex - numSlots + 1))
        return false;

    commitSlot(*slot);
    return true;
}

const char* SoundProgram::phaseValuedSlotMessage() const
{
    // Every check runs so that the last applicable message stands.
    const char* refusal = nullptr;
    for (int k = numSlots - 1; k >= 0; --k)
        if (vcoSlots[k] && vcoSlots[k]->anal && (vcoSlots[k]->anal->typeFlags & S1))
            refusal = "syntax error : VCO's frequencies can not be a S1 valued number.";
    if (freqSlot->anal && (freqSlot->anal->typeFlags & S1))
        refusal = "syntax error : Frequency can not be a S1 valued number.";
    if (resoSlot->anal && (resoSlot->anal->typeFlags & S1))
        refusal = "syntax error : Resonance can not be a S1 valued number.";
    if (waveformSlot->anal && (waveformSlot->anal->typeFlags & S1))
        refusal = "syntax error : Wave Form can not be a S1 valued number.";
    return refusal;
}

bool SoundProgram::recompileDependents(CFormulEdit& changed, int i)
{
    // Every formula that reads Yi, or a Y slot recompiled here, is compiled again in the order
    // the slots are computed, so each sees the new types of what it reads. Usually these are
    // the lower-numbered slots; a preset may also have higher ones read Yi. Their texts are
    // unchanged and were accepted before, so the order rule is not applied to them again.
    // Slots are named by number (18..20 for WVFM, FREQ, RESO), since compiling one may create
    // or drop others.
    CFormulEdit* const fixedSlots[3] = {waveformSlot.get(), freqSlot.get(), resoSlot.get()};
    auto slotAt = [&](int n) { return n < orderedSlotCount ? slotFor(n) : fixedSlots[n - orderedSlotCount]; };
    int recompiled[orderedSlotCount + 3];
    int recompiledCount = 0;
    auto fail = [&]
    {
        // Everything compiled against the new Yi is rebuilt against the restored one, whose
        // usage is restored first: the commits of the rebuilds derive flags from it.
        revertSlot(changed);
        changed.setOccurence();
        for (int r = 0; r < recompiledCount; ++r)
            if (CFormulEdit* slot = slotAt(recompiled[r]))
                changeFormula(slot, mainSlotNumber, {}, {});
        message = "type not compatible";
        return false;
    };
    auto recompile = [&](int n)
    {
        recompiled[recompiledCount++] = n;
        return changeFormula(slotAt(n), mainSlotNumber, {}, {});
    };

    SlotReads retyped = 1u << (i + numSlots - 1);
    int order[orderedSlotCount];
    const int count = slotOrderCount;
    std::copy_n(slotOrder, count, order); // commits of the dependents update slotOrder
    for (int o = 0; o < count; ++o)
    {
        CFormulEdit* dependent = slotFor(order[o]);
        if (dependent == nullptr || dependent == &changed || (readsOf(*dependent) & retyped) == 0)
            continue;
        if (!recompile(order[o]))
            return fail();
        if (order[o] >= numSlots)
            retyped |= 1u << order[o];
    }
    for (int f = 0; f < 3; ++f)
        if ((readsOf(*fixedSlots[f]) & retyped) != 0 && !recompile(orderedSlotCount + f))
            return fail();
    return true;
}

SlotReads SoundProgram::readsOf(const CFormulEdit& slot)
{
    SlotReads reads = 0;
    for (int k = 0; k < numSlots; ++k)
    {
        if (slot.usage[CFormulEdit::usageVco + k])
            reads |= 1u << k;
        if (slot.usage[CFormulEdit::usageY + k])
            reads |= 1u << (k + numSlots);
    }
    return reads;
}

bool SoundProgram::wouldReadItself(int slotIndex, const juce::String& expandedText) const
{
    SlotReads reads[orderedSlotCount] = {};
    for (int s = 0; s < orderedSlotCount; ++s)
        if (const CFormulEdit* slot = slotFor(s))
            reads[s] = readsOf(*slot);
    reads[slotIndex] = 0;
    for (int k : find(expandedText, "VCO"))
        if (k >= 0)
            reads[slotIndex] |= 1u << k;
    for (int k : find(expandedText, "Y"))
        if (k >= 0)
            reads[slotIndex] |= 1u << (k + numSlots);
    return readsItself(slotIndex, reads);
}

void SoundProgram::updateSlotOrder()
{
    SlotReads reads[orderedSlotCount] = {};
    bool present[orderedSlotCount] = {};
    for (int s = 0; s < orderedSlotCount; ++s)
        if (const CFormulEdit* slot = slotFor(s))
        {
            present[s] = true;
            reads[s] = readsOf(*slot);
        }
    slotOrderCount = slotEvaluationOrder(reads, present, slotOrder);
}

void SoundProgram::commitSlot(CFormulEdit& slot)
{
    message.clear();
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
            vcoSlots[k] = std::make_unique<CFormulEdit>(defaultVcoText);
            changeFormula(vcoSlots[k].get(), vcoSlotNumber(k), {}, {});
        }
        else if (!vcoUsed && vcoSlots[k])
            vcoSlots[k].reset();
    }
    for (int k = 0; k < numSlots; ++k)
    {
        const bool yUsed = isUsedByAnySlot(CFormulEdit::usageY + k);
        if (yUsed && !ySlots[k])
        {
            ySlots[k] = std::make_unique<CFormulEdit>(defaultYText);
            changeFormula(ySlots[k].get(), ySlotNumber(k), {}, {});
        }
        else if (!yUsed && ySlots[k])
            ySlots[k].reset();
    }

    // Curves follow the usage too; the processor brings its own in line when it adopts the
    // program.
    for (int k = 0; k < numSlots; ++k)
        symbolUsage[k] = isUsedByAnySlot(CFormulEdit::usageX + k);
    for (int i = 0; i < 4; ++i)
        symbolUsage[numSlots + i] = isUsedByAnySlot(CFormulEdit::usageVel + i);

    // In the order the slots are computed: a slot's flag depends on those of the slots it reads.
    updateSlotOrder();
    for (int o = 0; o < slotOrderCount; ++o)
        setAllTheSameTime(slotFor(slotOrder[o]), slotOrder[o] % numSlots);
    setAllTheSameTime(freqSlot.get(), -1);
    setAllTheSameTime(resoSlot.get(), -1);
}

void SoundProgram::setAllTheSameTime(CFormulEdit* slot, [[maybe_unused]] int index)
{
    if (slot == nullptr)
        return;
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

    // Reading a VCO phase, or a Y that itself changes per sample, makes it per sample. The
    // editor lets a slot read only higher-numbered ones (above `index`); a preset may also
    // make it read lower ones, which count the same.
    for (int p = 0; p < numSlots; ++p)
    {
        if (slot->usage[CFormulEdit::usageVco + p])
            slot->allSameTime = false;
        if (slot->usage[CFormulEdit::usageY + p] && ySlots[p] && !ySlots[p]->allSameTime)
            slot->allSameTime = false;
    }
}

juce::String SoundProgram::InlineSubtititute(const juce::String& text) const
{
    return substitutePatterns(text, patternG, patternH);
}

void SoundProgram::keepPatternInStep(juce::String& pattern, int usageByte)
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

bool SoundProgram::TryToChangeAllFormulasAfterChangingSubtitutePatern()
{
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

bool SoundProgram::changeSubstitutePattern(bool isG, const juce::String& newText)
{
    juce::String& pattern = isG ? patternG : patternH;
    const juce::String old = pattern;
    pattern = newText;
    const bool ok = TryToChangeAllFormulasAfterChangingSubtitutePatern();
    if (!ok)
    {
        // The failing slot's message is what the user must read; restoring the old pattern
        // recompiles successfully and would clear it.
        const juce::String refusal = message;
        pattern = old;
        TryToChangeAllFormulasAfterChangingSubtitutePatern();
        message = refusal;
    }
    return ok;
}
