// A sound's compiled formulas: the waveform, frequency and resonance slots, the VCO and Y slots
// that some formula reads, the order a voice computes them in, the g and h patterns and which
// controls the formulas use.
//
// A program is built and edited on the message thread beside the one that plays: a formula
// edit copies the playing program, changes the copy and gives its nodes their buffers, all
// without the engine lock. The processor then adopts the finished program in one exchange under
// the lock, carrying each voice's node memories over to the nodes that compute the same thing,
// and hands the old program back to the message thread to be destroyed. While a program plays,
// only the renderer touches its nodes.
#pragma once

#include "common/SoundTypes.h"
#include "formula/CFormulEdit.h"
#include "formula/SlotOrder.h"

#include <memory>
#include <utility>
#include <vector>

class ZimlaEngine;
struct dataAnal;

class SoundProgram
{
public:
    static constexpr int numSlots = slotCount;
    /** Slot keys: 0..17 as slotIndex (VCO1..9, Y1..9), then the three main slots. */
    static constexpr int waveformKey = orderedSlotCount, frequencyKey = orderedSlotCount + 1,
                         resonanceKey = orderedSlotCount + 2, keyCount = orderedSlotCount + 3;

    /** The three main slots as "0", compiled, and nothing else. Message thread. */
    explicit SoundProgram(ZimlaEngine& engine);
    ~SoundProgram();
    SoundProgram(const SoundProgram&) = delete;
    SoundProgram& operator=(const SoundProgram&) = delete;

    /** The same committed texts, patterns and order, compiled anew; its nodes get buffers at
        allocate. Message thread, no lock: the playing program's texts change only here. */
    std::unique_ptr<SoundProgram> copy() const;

    // ---- Slots ---------------------------------------------------------------------------
    CFormulEdit* waveform() const { return waveformSlot.get(); }
    CFormulEdit* frequency() const { return freqSlot.get(); }
    CFormulEdit* resonance() const { return resoSlot.get(); }
    /** Whether a slot compiled, so that a voice may evaluate it. A block read from outside can
        leave a slot refused, its message naming it: a text that compiled alone but not against
        the types of the slots read after it. Such a slot is never evaluated. */
    static bool compiled(const CFormulEdit* slot) { return slot && slot->anal && slot->anal->root(); }
    CFormulEdit* vco(int k0) const { return vcoSlots[k0].get(); }
    CFormulEdit* y(int k0) const { return ySlots[k0].get(); }
    /** The VCO (slotIndex 0..8) or Y (9..17) slot a slot index names, or null. */
    CFormulEdit* slotFor(int slotIndex) const;
    /** A slot by key (see waveformKey), or null; and the key of one of this program's slots,
        or -1. */
    CFormulEdit* slotAtKey(int key) const;
    int keyOf(const CFormulEdit* slot) const;

    /** The present VCO and Y slots (as slotIndex) in the order a voice computes them and
        allocate gives them buffers: Y9, VCO9, ..., Y1, VCO1, except that a slot a preset made
        read lower-numbered slots comes after those. */
    int orderCount() const { return slotOrderCount; }
    int orderAt(int o) const { return slotOrder[o]; }

    /** Calls f(slot) for every present slot in allocation and evaluation order: the VCO and Y
        slots in order, then WVFM, FREQ, RESO. */
    template <typename F>
    void forEachSlotInOrder(F&& f) const
    {
        for (int i = 0; i < slotOrderCount; ++i)
            if (CFormulEdit* s = slotFor(slotOrder[i]))
                f(*s);
        for (auto* s : {waveformSlot.get(), freqSlot.get(), resoSlot.get()})
            if (s != nullptr)
                f(*s);
    }

    const juce::String& pattern(bool g) const { return g ? patternG : patternH; }
    /** Sets a body without recompiling: what a preset's pattern chunks do before its
        formulas compile. */
    void setPatternText(bool g, const juce::String& body) { (g ? patternG : patternH) = body; }
    /** Whether some formula uses X1..X9 (0..8) or one of the live inputs after them. */
    enum UsedSymbol : int
    {
        usedVelocity = slotCount,
        usedPitchBend,
        usedModWheel,
        usedAftertouch,
        usedSymbolCount
    };
    bool usesSymbol(int i) const { return symbolUsage[i]; }
    /** Whether some slot's usage byte `usageByte` (CFormulEdit::usage*) is set. */
    bool isUsedByAnySlot(int usageByte) const;

    // ---- Compiling. Message thread; the engine lock only while this program plays --------

    /** Compiles `slot` from its text: g/h expansion, order and type rules, dependents, then
        the slots brought in line with what the formulas use. On failure the slot holds its last
        committed text again and `message` says why. Non-empty g or h replace the patterns. */
    bool changeFormula(CFormulEdit* slot, int slotIndex, juce::String g, juce::String h);
    /** Installs a new body and recompiles everything; puts the old body back if any slot
        refuses it (the refusal's message stays). */
    bool changeSubstitutePattern(bool isG, const juce::String& newText);
    /** Recompiles every present slot with the current patterns; false at the first failure. */
    bool TryToChangeAllFormulasAfterChangingSubtitutePatern();
    /** The text with every call of g and h replaced by the pattern's body. */
    juce::String InlineSubtititute(const juce::String& text) const;
    /** Recomputes whether a slot may be computed once per range and held (index: k - 1 for
        VCOk and Yk, -1 for FREQ and RESO). */
    void setAllTheSameTime(CFormulEdit* slot, int index);
    /** Recomputes the slot order from the slots' usage. */
    void updateSlotOrder();
    /** The VCO and Y slots a slot's usage says it reads. */
    static SlotReads readsOf(const CFormulEdit& slot);
    /** Whether slot `slotIndex` (0..17) compiled from `expandedText` would read itself,
        directly or through the other slots as they are. */
    bool wouldReadItself(int slotIndex, const juce::String& expandedText) const;
    /** Why the last compilation was refused; empty after a success. */
    juce::String message;

    /** Gives every node its buffers for blocks of n samples (0: the engine's block size), in
        dependency order. Message thread; the engine lock while this program plays. */
    void allocate(int n);
    /** Whether some formula reads the engine's running time (t1) or the bar phase (LFO), as
        the last allocate found: a block builds only the shared timelines a formula reads. */
    bool readsRunningTime() const { return runningTimeRead; }
    bool readsBarPhase() const { return barPhaseRead; }

    /** Whether the waveform, or a slot it reads (directly or through others), bends an
        audio-rate signal (formula/AudioReach). */
    bool needsRaisedRate() const;
    /** Plays the anti-aliased twins (formula/AntiAliasedNodes) at the nodes of the waveform and
        the VCO and Y slots that bend audio, or the plain functions again. Clean mode plays the
        twins, classic never. Engine lock held while this program plays; allocates (message
        thread). */
    void playAntiAliasedBends(bool on);

    // ---- Carrying voices over to a new program -------------------------------------------

    /** What adopting this program in place of `playing` carries over: pairs of (new node, old
        node) that compute the same thing in the same slot, and whether the two programs
        compute the same sound. Message thread, no lock: only node memories change while a
        program plays, never its structure. */
    struct Carry
    {
        std::vector<std::pair<dataAnal*, const dataAnal*>> nodes;
        bool sameSound = false;
    };
    Carry carryFrom(const SoundProgram& playing) const;
    /** Copies the pairs' per-voice memories, and the last sample of their buffers (where the
        next block's running signals start from). Engine lock held, no allocation. */
    static void applyCarry(const Carry& carry, int lastSample);

private:
    ZimlaEngine& engine;

    std::unique_ptr<CFormulEdit> waveformSlot, freqSlot, resoSlot;
    std::unique_ptr<CFormulEdit> vcoSlots[numSlots], ySlots[numSlots];
    int slotOrder[orderedSlotCount] = {};
    int slotOrderCount = 0;
    juce::String patternG, patternH;
    bool symbolUsage[usedSymbolCount] = {};
    bool runningTimeRead = false, barPhaseRead = false;

    void compileSlotText(CFormulEdit& slot);
    void revertSlot(CFormulEdit& slot);
    const char* phaseValuedSlotMessage() const;
    bool recompileDependents(CFormulEdit& changed, int i);
    void commitSlot(CFormulEdit& slot);
    void keepPatternInStep(juce::String& pattern, int usageByte);

    /** While compiling or allocating, formulas that name a Y slot see this program's slots,
        not those of the program playing. */
    class CompilingHere
    {
    public:
        explicit CompilingHere(const SoundProgram& program);
        ~CompilingHere();

    private:
        const SoundProgram*& compiling;
        const SoundProgram* previous;
    };
};

/** Where `engine` records the program being compiled (ZimlaEngine::programBeingCompiled reads
    it); defined with the engine, so that a program needs no more of it than this. */
const SoundProgram*& compilingProgramOf(ZimlaEngine& engine);
