// Dependency order and loop detection over the VCO and Y slots.
#include "formula/SlotOrder.h"

namespace
{
/** Y9, VCO9, Y8, VCO8, ..., Y1, VCO1: the order that serves every slot reading higher ones. */
int canonicalSlot(int i)
{
    const int k = 8 - i / 2; // 8..0
    return i % 2 == 0 ? k + 9 : k;
}
} // namespace

bool readsItself(int slot, const SlotReads (&reads)[orderedSlotCount])
{
    // Every slot reachable from `slot` by following reads, one step at a time.
    SlotReads reached = reads[slot], visited = 0;
    while (SlotReads fresh = reached & ~visited)
    {
        visited |= fresh;
        for (int s = 0; s < orderedSlotCount; ++s)
            if ((fresh >> s) & 1u)
                reached |= reads[s];
    }
    return ((reached >> slot) & 1u) != 0;
}

int slotEvaluationOrder(const SlotReads (&reads)[orderedSlotCount], const bool (&present)[orderedSlotCount],
                        int (&order)[orderedSlotCount])
{
    SlotReads presentSet = 0, placed = 0;
    for (int s = 0; s < orderedSlotCount; ++s)
        if (present[s])
            presentSet |= 1u << s;

    int count = 0;
    for (bool progress = true; progress;)
    {
        // The first slot of the canonical order whose present inputs are all computed.
        progress = false;
        for (int i = 0; i < orderedSlotCount && !progress; ++i)
        {
            const int s = canonicalSlot(i);
            if (!present[s] || ((placed >> s) & 1u) || (reads[s] & presentSet & ~placed) != 0)
                continue;
            order[count++] = s;
            placed |= 1u << s;
            progress = true;
        }
    }
    for (int i = 0; i < orderedSlotCount; ++i)
        if (const int s = canonicalSlot(i); present[s] && !((placed >> s) & 1u))
            order[count++] = s;
    return count;
}
