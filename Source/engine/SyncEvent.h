// An auto-reset event between the audio thread and a voice thread: a signal given before
// anyone waits is kept, and each signal releases exactly one wait.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

struct SyncEvent
{
    void signal()
    {
        {
            std::lock_guard<std::mutex> guard(mutex);
            signalled = true;
        }
        condition.notify_all();
    }

    void wait()
    {
        std::unique_lock<std::mutex> guard(mutex);
        condition.wait(guard, [this] { return signalled.load(); });
        if (!manualReset)
            signalled = false;
    }

    bool manualReset = false;
    std::mutex mutex;
    std::condition_variable condition;
    std::atomic<bool> signalled{false};
};
