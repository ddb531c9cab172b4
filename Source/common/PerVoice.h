// Per-voice state and buffers on cache lines of their own. Voices render on different
// threads; two voices' data sharing a line would make every write by one thread evict the line
// the other thread is working with, and the threaded render would run slower than its cores
// allow.
#pragma once

#include "common/SoundTypes.h"

#include <cstddef>
#include <new>
#include <vector>

inline constexpr std::size_t cacheLineSize = 64;

/** Rounds a size in bytes up to whole cache lines. */
constexpr std::size_t wholeCacheLines(std::size_t bytes)
{
    return (bytes + cacheLineSize - 1) / cacheLineSize * cacheLineSize;
}

/** Allocates on whole cache lines: a buffer starts on a line and no other buffer shares its
    last one, whichever voice the neighbouring allocation belongs to. */
template <typename T>
struct CacheLineAllocator
{
    using value_type = T;

    CacheLineAllocator() = default;
    template <typename U>
    CacheLineAllocator(const CacheLineAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        return static_cast<T*>(
            ::operator new (wholeCacheLines(n * sizeof(T)), std::align_val_t{cacheLineSize}));
    }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete (p, std::align_val_t{cacheLineSize}); }

    template <typename U>
    bool operator==(const CacheLineAllocator<U>&) const noexcept
    {
        return true;
    }
};

/** A voice's sample buffer. */
using SampleBuffer = std::vector<double, CacheLineAllocator<double>>;

template <typename T>
struct PerVoice
{
    struct alignas(cacheLineSize) Slot
    {
        T value{};
    };

    T& operator[](int v) { return slots[v].value; }
    const T& operator[](int v) const { return slots[v].value; }

    /** Walks the voices' values in order, as over a plain array. */
    struct Iterator
    {
        Slot* slot;
        T& operator*() const { return slot->value; }
        Iterator& operator++()
        {
            ++slot;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return slot != other.slot; }
    };
    Iterator begin() { return {slots}; }
    Iterator end() { return {slots + voiceCount}; }

    Slot slots[voiceCount];
};
