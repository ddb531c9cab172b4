// What a sound program needs of the engine before it can play (node buffers, the internal rate
// its formulas call for) and what voices carry from the program that played before it.
#include "engine/sound/SoundProgram.h"

#include "formula/Anal.h"
#include "formula/AntiAliasedNodes.h"
#include "formula/AudioReach.h"
#include "formula/VocabularyNames.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>

void SoundProgram::allocate(int n)
{
    // A Y leaf takes the buffer of its slot's root, so slots are allocated after those they read.
    const CompilingHere here(*this);
    updateSlotOrder();
    runningTimeRead = barPhaseRead = false;
    forEachSlotInOrder(
        [this, n](CFormulEdit& slot)
        {
            if (!slot.anal || slot.anal->nodes == nullptr)
                return;
            for (int i = 0; i < slot.anal->nodeCount; ++i)
            {
                dataAnal& node = slot.anal->nodes[i];
                node.allocator(&engine, &node, n);
                // The two leaves are known by their allocators, which point them at the timelines.
                runningTimeRead |= node.allocator == Anal::zeroaireBufferAllocator[t1Symbol];
                barPhaseRead |= node.allocator == Anal::zeroaireBufferAllocator[lfoSymbol];
            }
        });
}

bool SoundProgram::needsRaisedRate() const
{
    // The slots in the order a voice computes them, so that each sees how the slots it reads
    // reach; then the waveform and everything it reads, directly or through other slots.
    AudioReach vcoLeaves[numSlots], yLeaves[numSlots];
    for (auto& leaf : vcoLeaves)
        leaf = vcoLeafReach({});
    bool bends[orderedSlotCount] = {};
    for (int o = 0; o < slotOrderCount; ++o)
    {
        const int s = slotOrder[o];
        const CFormulEdit* slot = slotFor(s);
        if (slot == nullptr || !slot->anal || slot->anal->typeFlags == 0)
            continue;
        const AudioReach reach = audioReachOf(*slot->anal, vcoLeaves, yLeaves);
        bends[s] = reach.bends;
        if (s < numSlots)
            vcoLeaves[s] = vcoLeafReach(reach);
        else
            yLeaves[s - numSlots] = reach;
    }
    if (!waveformSlot || !waveformSlot->anal || waveformSlot->anal->typeFlags == 0)
        return false;
    if (audioReachOf(*waveformSlot->anal, vcoLeaves, yLeaves).bends)
        return true;

    SlotReads seen = 0, reads = readsOf(*waveformSlot);
    while ((reads & ~seen) != 0)
    {
        seen |= reads;
        for (int s = 0; s < orderedSlotCount; ++s)
            if ((seen & (1u << s)) != 0)
                if (const CFormulEdit* slot = slotFor(s))
                {
                    if (bends[s])
                        return true;
                    reads |= readsOf(*slot);
                }
    }
    return false;
}

void SoundProgram::playAntiAliasedBends(bool on)
{
    AudioReach vcoLeaves[numSlots], yLeaves[numSlots];
    for (auto& leaf : vcoLeaves)
        leaf = vcoLeafReach({});
    std::vector<BendSite> sites;
    auto play = [&](Anal& anal)
    {
        for (const BendSite& site : sites)
        {
            Evaluator& e = site.parent < 0     ? anal.rootEvaluator
                           : site.operand == 1 ? anal.nodes[site.parent].evaluator1
                                               : anal.nodes[site.parent].evaluator2;
            const Evaluator plain = plainOf(e);
            e = on ? antiAliasedTwin(plain, site.wraps) : plain;
        }
    };
    for (int o = 0; o < slotOrderCount; ++o)
    {
        const int s = slotOrder[o];
        CFormulEdit* slot = slotFor(s);
        if (slot == nullptr || !slot->anal || slot->anal->typeFlags == 0)
            continue;
        sites.clear();
        const AudioReach reach = audioReachOf(*slot->anal, vcoLeaves, yLeaves, sites);
        play(*slot->anal);
        if (s < numSlots)
            vcoLeaves[s] = vcoLeafReach(reach);
        else
            yLeaves[s - numSlots] = reach;
    }
    if (!waveformSlot || !waveformSlot->anal || waveformSlot->anal->typeFlags == 0)
        return;
    sites.clear();
    audioReachOf(*waveformSlot->anal, vcoLeaves, yLeaves, sites);
    play(*waveformSlot->anal);
}

namespace
{
/** A node's identity as what it computes: its own operation and constants, and those of the
    subtrees under it. Operands come before their parents in a node array, so one pass in
    order computes every node's. */
std::vector<uint64_t> nodeSignatures(const Anal& anal)
{
    std::vector<uint64_t> signature((size_t)anal.nodeCount);
    auto mix = [](uint64_t h, uint64_t v)
    {
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        return h * 0xff51afd7ed558ccdull;
    };
    auto pointerBits = [](auto* f)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &f, std::min(sizeof(bits), sizeof(f)));
        return bits;
    };
    // A node's own operation is held by its parent (the root's by the formula).
    std::vector<Evaluator> operation((size_t)anal.nodeCount, nullptr);
    for (int i = 0; i < anal.nodeCount; ++i)
    {
        const dataAnal& n = anal.nodes[i];
        if (n.evaluator1 != nullptr && n.operand1 >= 0 && n.operand1 < i)
            operation[(size_t)n.operand1] = plainOf(n.evaluator1);
        if (n.evaluator2 != nullptr && n.operand2 >= 0 && n.operand2 < i)
            operation[(size_t)n.operand2] = plainOf(n.evaluator2);
    }
    if (anal.nodeCount > 0)
        operation[(size_t)anal.nodeCount - 1] = plainOf(anal.rootEvaluator); // twins or not

    for (int i = 0; i < anal.nodeCount; ++i)
    {
        const dataAnal& n = anal.nodes[i];
        uint64_t h = mix(pointerBits(operation[(size_t)i]), pointerBits(n.allocator));
        h = mix(h, (uint64_t)n.symbolIndex);
        h = mix(h, std::bit_cast<uint64_t>(n.constant));
        h = mix(h, (uint64_t)n.smoothPolicy);
        if (n.evaluator1 != nullptr && n.operand1 >= 0 && n.operand1 < i)
            h = mix(h, signature[(size_t)n.operand1]);
        if (n.evaluator2 != nullptr && n.operand2 >= 0 && n.operand2 < i)
            h = mix(h, signature[(size_t)n.operand2]);
        signature[(size_t)i] = h;
    }
    return signature;
}
} // namespace

SoundProgram::Carry SoundProgram::carryFrom(const SoundProgram& playing) const
{
    Carry carry;
    carry.sameSound = true;
    for (int key = 0; key < keyCount; ++key)
    {
        const CFormulEdit* mine = slotAtKey(key);
        const CFormulEdit* theirs = playing.slotAtKey(key);
        if ((mine == nullptr) != (theirs == nullptr) ||
            (mine != nullptr &&
             (mine->expandedText != theirs->expandedText || mine->allSameTime != theirs->allSameTime)))
            carry.sameSound = false;
        if (mine == nullptr || theirs == nullptr || !mine->anal || !theirs->anal ||
            mine->anal->nodes == nullptr || theirs->anal->nodes == nullptr)
            continue;

        // Each new node takes the memories of an old node of the same slot that computes the
        // same thing, one old node per new node as far as they go: a formula that holds the
        // same subexpression twice keeps both running.
        const std::vector<uint64_t> newSignatures = nodeSignatures(*mine->anal);
        const std::vector<uint64_t> oldSignatures = nodeSignatures(*theirs->anal);
        // Old nodes by signature, each list in node order; a list hands out its nodes in turn
        // and then keeps giving its last one.
        std::unordered_map<uint64_t, std::pair<std::vector<int>, size_t>> oldBySignature;
        for (size_t j = 0; j < oldSignatures.size(); ++j)
            oldBySignature[oldSignatures[j]].first.push_back((int)j);
        for (size_t i = 0; i < newSignatures.size(); ++i)
        {
            const auto found = oldBySignature.find(newSignatures[i]);
            if (found == oldBySignature.end())
                continue;
            auto& [nodes, next] = found->second;
            const int match = nodes[std::min(next, nodes.size() - 1)];
            ++next;
            carry.nodes.emplace_back(&mine->anal->nodes[i], &theirs->anal->nodes[match]);
        }
    }
    if (slotOrderCount != playing.slotOrderCount ||
        !std::equal(slotOrder, slotOrder + slotOrderCount, playing.slotOrder))
        carry.sameSound = false;
    return carry;
}

void SoundProgram::applyCarry(const Carry& carry, int lastSample)
{
    for (const auto& [to, from] : carry.nodes)
    {
        to->hfState = from->hfState;
        to->hfRing = from->hfRing;
        to->waveLevel = from->waveLevel;
        to->heldNoise = from->heldNoise;
        to->heldNoiseLeft = from->heldNoiseLeft;
        to->wavePhase = from->wavePhase;
        to->uniform = from->uniform;
        // Running signals (a smoother's output) continue from the last sample of the previous
        // block. A number's buffer is shared by the voices and holds its constant.
        if (lastSample < 0 || to->allocator == &floatAllocate)
            continue;
        for (int v = 0; v < voiceCount; ++v)
            if (to->ownBuffers[v] != nullptr && from->ownBuffers[v] != nullptr)
                to->ownBuffers[v][lastSample] = from->ownBuffers[v][lastSample];
    }
}
