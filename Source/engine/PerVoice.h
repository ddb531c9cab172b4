// One value per voice, each on cache lines of its own. Voices render on different threads;
// two voices' values sharing a line would make every write by one thread evict the line the
// other thread is working with, and the threaded render would run slower than its cores allow.
#pragma once

#include "engine/SoundTypes.h"

#include <cstddef>

inline constexpr std::size_t cacheLineSize = 64;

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
