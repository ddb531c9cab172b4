// Counts heap allocations made by the current thread inside a scope, to show that audio-path
// code allocates nothing. The counting operators are weak definitions, so a test binary that
// brings its own replacements links cleanly; `isActive()` then tells that the count here is
// not fed, and tests that rely on it skip instead of passing vacuously.
#pragma once

#include <cstddef>

namespace allocation_counting
{
/** Allocations on this thread since the scope began. */
class Scope
{
public:
    Scope();
    ~Scope();
    std::size_t count() const;

private:
    std::size_t start;
};

/** True when these counting operators are the ones linked in. */
bool isActive();
} // namespace allocation_counting
