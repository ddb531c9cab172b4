// A setting that one thread writes and another reads at its next block, with no order to keep
// against anything else: an atomic whose loads and stores are relaxed, used like a plain value.
#pragma once

#include <atomic>

template <typename T>
class RelaxedAtomic
{
public:
    constexpr RelaxedAtomic(T initial = T()) noexcept : value(initial) {}
    RelaxedAtomic(const RelaxedAtomic& other) noexcept : value(other.load()) {}
    RelaxedAtomic& operator=(const RelaxedAtomic& other) noexcept
    {
        value.store(other.load(), std::memory_order_relaxed);
        return *this;
    }

    T operator=(T v) noexcept
    {
        value.store(v, std::memory_order_relaxed);
        return v;
    }
    operator T() const noexcept { return value.load(std::memory_order_relaxed); }
    T load() const noexcept { return value.load(std::memory_order_relaxed); }

private:
    static_assert(std::atomic<T>::is_always_lock_free, "the audio thread must never wait for a setting");
    std::atomic<T> value;
};
