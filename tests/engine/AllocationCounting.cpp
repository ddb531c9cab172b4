// Weak replacements of the global allocation functions that count, per thread, every
// allocation while a Scope is open.
#include "engine/AllocationCounting.h"

#include <cstdlib>
#include <new>

namespace
{
// This count only grows and is never reset: each Scope remembers the value at its start and
// reports the difference, so nested scopes don't disturb each other.
thread_local std::size_t allocations = 0;
// A depth rather than a flag, so closing an inner scope leaves the outer one counting.
thread_local int openScopes = 0;

void* allocate(std::size_t size)
{
    if (openScopes > 0)
        ++allocations;
    // malloc(0) may return null, which orThrow would take for a failure, so an empty request gets
    // one byte.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (openScopes > 0)
        ++allocations;
    const auto a = (std::size_t)alignment;
    // For example, 20 bytes at alignment 16 become (20 + 15) / 16 * 16 = 32.
    const std::size_t rounded = ((size == 0 ? 1 : size) + a - 1) / a * a; // aligned_alloc wants a multiple
    return std::aligned_alloc(a, rounded);
}

// Used by the throwing forms of new only; the nothrow forms hand the null back to their caller.
void* orThrow(void* p)
{
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
} // namespace

namespace allocation_counting
{
// The counters are thread-local, so a Scope must be opened, read and closed on the same thread.
Scope::Scope() : start(allocations)
{
    ++openScopes;
}

Scope::~Scope()
{
    --openScopes;
}

std::size_t Scope::count() const
{
    return allocations - start;
}

bool isActive()
{
    Scope probe;
    // Direct calls: a new-expression paired with its delete may be elided by the compiler.
    ::operator delete(::operator new(1));
    // Frees aren't counted, so the pair adds exactly one. If another plain operator new was
    // linked, allocate is never reached and the count stays 0.
    return probe.count() == 1;
}
} // namespace allocation_counting

#define ZIMLA_WEAK __attribute__((weak))

ZIMLA_WEAK void* operator new(std::size_t n)
{
    return orThrow(allocate(n));
}
ZIMLA_WEAK void* operator new[](std::size_t n)
{
    return orThrow(allocate(n));
}
ZIMLA_WEAK void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    return allocate(n);
}
ZIMLA_WEAK void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    return allocate(n);
}
ZIMLA_WEAK void* operator new(std::size_t n, std::align_val_t a)
{
    return orThrow(allocateAligned(n, a));
}
ZIMLA_WEAK void* operator new[](std::size_t n, std::align_val_t a)
{
    return orThrow(allocateAligned(n, a));
}
ZIMLA_WEAK void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAligned(n, a);
}
ZIMLA_WEAK void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAligned(n, a);
}

// Deletes leave the counters alone. Each form can ignore size and alignment, because free accepts
// memory from both malloc and aligned_alloc.
ZIMLA_WEAK void operator delete(void* p) noexcept
{
    std::free(p);
}
ZIMLA_WEAK void operator delete[](void* p) noexcept
{
    std::free(p);
}
ZIMLA_WEAK void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
ZIMLA_WEAK void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
ZIMLA_WEAK void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
ZIMLA_WEAK void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
ZIMLA_WEAK void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
ZIMLA_WEAK void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
ZIMLA_WEAK void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
ZIMLA_WEAK void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
ZIMLA_WEAK void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
ZIMLA_WEAK void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
