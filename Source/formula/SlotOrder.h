// The VCO and Y slots as a graph of who reads whom: the order in which a voice computes them
// and the loops that no order can satisfy.
//
// The editor lets a slot read only higher-numbered slots, so computing Y9, VCO9, Y8, ..., Y1,
// VCO1 in turn always serves every reader. A preset may also hold slots that read lower-
// numbered ones; those are computed after what they read. Only a slot that reads itself,
// directly or through others, has no place in any order.
#pragma once

#include <cstdint>

/** Slot numbers as the slotIndex of a compilation: VCOk is k - 1 (0..8), Yk is k + 8 (9..17). */
inline constexpr int orderedSlotCount = 18;

/** The slots one slot reads: bit s set when it reads slot s (a VCO's phase or a Y's value). */
using SlotReads = uint32_t;

/** Whether `slot`, reading reads[slot], would read itself directly or through other slots. */
bool readsItself(int slot, const SlotReads (&reads)[orderedSlotCount]);

/** Fills `order` with the present slots, each after every present slot it reads and otherwise
    in the order Y9, VCO9, Y8, VCO8, ..., Y1, VCO1, and returns how many there are. Slots on a
    loop, which no order serves, come last in that same order. */
int slotEvaluationOrder(const SlotReads (&reads)[orderedSlotCount], const bool (&present)[orderedSlotCount],
                        int (&order)[orderedSlotCount]);
