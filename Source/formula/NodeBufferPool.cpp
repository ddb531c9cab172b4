// Buffers are grouped by length; each carries its length in a header before the samples so
// that `give` needs nothing but the pointer, as `delete[]` did. Header and samples take whole
// cache lines: a node's buffers for neighbouring voices are allocated one after another, and
// the voices render on different threads.
#include "formula/NodeBufferPool.h"

#include "common/PerVoice.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace
{
// Enough for the buffers of a large sound at high rates; beyond it memory goes back to the
// C library as before.
constexpr size_t keptLimitBytes = 48u << 20;

struct alignas(cacheLineSize) Header
{
    size_t length;
};

struct Pool
{
    std::mutex mutex; // processors in one host load presets on their own message threads
    std::map<size_t, std::vector<Header*>> kept;
    size_t keptBytes = 0;
};

// Never destroyed: nodes of static objects may give buffers back after other statics are
// gone, and the kept buffers stay reachable, so leak checkers do not count them.
Pool& pool()
{
    static Pool* p = new Pool;
    return *p;
}

size_t bytesOf(size_t length)
{
    return sizeof(Header) + wholeCacheLines(length * sizeof(double));
}
} // namespace

double* NodeBufferPool::take(size_t length)
{
    length = std::max<size_t>(length, 1);
    Header* header = nullptr;
    {
        auto& p = pool();
        const std::lock_guard<std::mutex> lock(p.mutex);
        auto found = p.kept.find(length);
        if (found != p.kept.end() && !found->second.empty())
        {
            header = found->second.back();
            found->second.pop_back();
            p.keptBytes -= bytesOf(length);
        }
    }
    if (header == nullptr)
    {
        header = static_cast<Header*>(::operator new (bytesOf(length), std::align_val_t{alignof(Header)}));
        header->length = length;
    }
    double* samples = reinterpret_cast<double*>(header + 1);
    std::fill(samples, samples + length, 0.0);
    return samples;
}

void NodeBufferPool::give(double* buffer)
{
    if (buffer == nullptr)
        return;
    Header* header = reinterpret_cast<Header*>(buffer) - 1;
    {
        auto& p = pool();
        const std::lock_guard<std::mutex> lock(p.mutex);
        if (p.keptBytes + bytesOf(header->length) <= keptLimitBytes)
        {
            p.kept[header->length].push_back(header);
            p.keptBytes += bytesOf(header->length);
            return;
        }
    }
    ::operator delete (header, std::align_val_t{alignof(Header)});
}

size_t NodeBufferPool::keptBytes()
{
    auto& p = pool();
    const std::lock_guard<std::mutex> lock(p.mutex);
    return p.keptBytes;
}
