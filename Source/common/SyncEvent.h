// An auto-reset event between the audio thread and a voice thread: a signal given before
// anyone waits is kept, and each signal releases exactly one wait. It takes no lock: the
// audio thread signals with an atomic store (and a wake-up call when the waiter sleeps), and waits by
// spinning a little (a worker finishing its voice is usually that close) before it sleeps. A worker expecting
// the next block soon waits spinning for a set time instead.
#pragma once

#include "common/PerVoice.h"

#include <atomic>
#include <chrono>

// Each event on a cache line of its own: a worker spinning on its start event would otherwise
// share the line with its neighbours' events, which the audio thread writes to wake them.
struct alignas(cacheLineSize) SyncEvent
{
    void signal()
    {
        // The wake-up call is a system call even when nobody sleeps (the standard library's
        // count of sleepers is shared by every event on the same hash, and the workers that a
        // two-core block leaves out sleep on theirs): it is made only when this event's own
        // waiter sleeps. Both sides are sequentially consistent, so either the waiter sees the
        // signal before it sleeps or the signaller sees the sleeper.
        signalled.store(1, std::memory_order_seq_cst);
        if (sleepers.load(std::memory_order_seq_cst) != 0)
            signalled.notify_one();
    }

    /** Spins up to `spins` times before sleeping. */
    void wait(int spins = 0)
    {
        if (spin(spins))
            return;
        sleepers.fetch_add(1, std::memory_order_seq_cst);
        while (!take())
            signalled.wait(0, std::memory_order_acquire);
        sleepers.fetch_sub(1, std::memory_order_relaxed);
    }

    /** Spins for up to `time` before sleeping. */
    void wait(std::chrono::microseconds time)
    {
        const auto until = std::chrono::steady_clock::now() + time;
        do
        {
            if (spin(64))
                return;
        } while (std::chrono::steady_clock::now() < until);
        wait();
    }

    void reset() { signalled.store(0, std::memory_order_relaxed); }

private:
    /** Takes the signal if it comes within `spins` pauses. */
    bool spin(int spins)
    {
        for (int i = 0; i < spins; ++i)
        {
            if (signalled.load(std::memory_order_relaxed) != 0 && take())
                return true;
            pause();
        }
        return false;
    }

    static void pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    bool take()
    {
        int expected = 1;
        // Sequentially consistent, for the sleepers' handshake in signal() and wait().
        return signalled.compare_exchange_strong(expected, 0, std::memory_order_seq_cst);
    }

    std::atomic<int> signalled{0};
    std::atomic<int> sleepers{0};
};
