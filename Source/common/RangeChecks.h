// Checks over a range of samples, written so that the vectoriser takes them: a node loop first
// asks whether any sample of its range needs the slow form, then runs one loop without a
// per-sample branch. GCC 12 leaves a loop alone that gathers its answer into a bool (and, at the
// baseline instruction set, into a 64-bit integer); it vectorises one that selects a double.
#pragma once

/** Whether `test(i)` holds for some i of [first, end), testing them all. */
template <typename Test>
inline bool anyInRange(int first, int end, Test test)
{
    double seen = 0.0;
    for (int i = first; i < end; ++i)
        seen = test(i) ? 1.0 : seen;
    return seen != 0.0;
}
