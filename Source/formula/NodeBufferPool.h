// Keeps the sample buffers of formula nodes that a compile or preset load let go, so that the
// next sound takes them back instead of asking the system for fresh pages.
//
// A preset load frees the old sound's node buffers and allocates the new ones while holding
// the engine lock. Handed back to the C library, freed buffers are soon returned to the system,
// and the new ones then fault in page by page: most of a load's time under the lock went there.
// Buffers kept here are already resident.
#pragma once

#include <cstddef>

namespace NodeBufferPool
{
/** A buffer of `length` doubles, all zero. Message thread (engine lock held) or audio-setup
    thread; never the audio thread. */
double* take(size_t length);

/** Gives back a buffer from `take` (null is ignored). It is kept for reuse while the pool holds
    less than its limit, freed otherwise. Same threads as `take`. */
void give(double* buffer);

/** Bytes of buffers kept for reuse now. */
size_t keptBytes();
} // namespace NodeBufferPool
