// How well the voice threads use the machine's cores: eight held voices of the start sound,
// rendered by a threaded engine and, in turn, by a serial engine pinned to each core. The three
// take turns every few blocks, so a core whose speed drifts (virtual cores on a shared host do)
// slows all of them alike instead of whichever ran at that moment.
//   speed-up:   serial on the fastest core / threaded;
//   efficiency: the best time the cores allow together (each rendering its share at its own
//               serial speed, 1 / sum(1 / serial)) / threaded.
// On equal cores the two say the same; on unequal ones the speed-up cannot reach the core
// count, and the efficiency says what the threads made of what there was.
//
// The engines run on two of the cores the process may use (the last two), whatever the machine
// has: eight voices split evenly between them, so the best time is one the threads can reach,
// and a turn over every core of a large machine would make the run take minutes. ZIMLA_BENCH_CORES
// ("3,5") names other cores.
#include "BenchStartSound.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace
{
/** Two of the cores this process may run on, and a way to put the calling thread on one of
    them or on both. */
struct Cores
{
    static constexpr size_t wanted = 2;

    Cores()
    {
#if defined(__linux__)
        if (pthread_getaffinity_np(pthread_self(), sizeof all, &all) == 0)
            for (int c = 0; c < CPU_SETSIZE; ++c)
                if (CPU_ISSET(c, &all))
                    ids.push_back(c);
        if (const char* named = std::getenv("ZIMLA_BENCH_CORES"))
        {
            std::vector<int> chosen;
            for (const char* at = named; *at != 0;)
            {
                char* next = nullptr;
                const long id = std::strtol(at, &next, 10);
                if (next == at)
                    break;
                if (std::find(ids.begin(), ids.end(), (int)id) != ids.end())
                    chosen.push_back((int)id);
                at = *next == ',' ? next + 1 : next;
            }
            if (!chosen.empty())
                ids = chosen;
        }
        else if (ids.size() > wanted)
            ids.erase(ids.begin(), ids.end() - (std::ptrdiff_t)wanted);
        CPU_ZERO(&chosenSet);
        for (int id : ids)
            CPU_SET(id, &chosenSet);
#endif
        if (ids.empty())
            ids.push_back(-1); // unpinned: one serial figure
        useAll();
    }
    ~Cores()
    {
#if defined(__linux__)
        if (ids.front() >= 0)
            pthread_setaffinity_np(pthread_self(), sizeof all, &all);
#endif
    }

    void pin(int id) const
    {
#if defined(__linux__)
        if (id < 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(id, &one);
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
#else
        (void)id;
#endif
    }
    /** Puts the calling thread on all the chosen cores. */
    void useAll() const
    {
#if defined(__linux__)
        if (ids.front() >= 0)
            pthread_setaffinity_np(pthread_self(), sizeof chosenSet, &chosenSet);
#endif
    }

    std::vector<int> ids;
#if defined(__linux__)
    cpu_set_t all{}, chosenSet{};
#endif
};

double secondsFor(StartSoundEngine& e, int blocks)
{
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b)
        e.block();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ThreadScaling(benchmark::State& state)
{
    // Long enough that a turn's first blocks, which find the caches taken by the other engines
    // (and, for the threaded engine, workers that slept through the other turns), weigh little;
    // short enough that the turns still alternate many times a second.
    constexpr int blocksPerTurn = 64;
    const Cores cores;
    // The threaded engine first, while this thread may still run on all the chosen cores: its
    // workers keep the affinity they are started with, and it starts one per other core.
    StartSoundEngine threaded(true);
    std::vector<std::unique_ptr<StartSoundEngine>> serial;
    for (size_t c = 0; c < cores.ids.size(); ++c)
        serial.push_back(std::make_unique<StartSoundEngine>(false));

    std::vector<double> serialSeconds(cores.ids.size(), 0.0);
    double threadedSeconds = 0.0;
    for (auto _ : state)
    {
        for (size_t c = 0; c < cores.ids.size(); ++c)
        {
            cores.pin(cores.ids[c]);
            serialSeconds[c] += secondsFor(*serial[c], blocksPerTurn);
        }
        cores.useAll();
        const double t = secondsFor(threaded, blocksPerTurn);
        threadedSeconds += t;
        // An iteration's time is its threaded turn, all of it: reported per block, the minimum
        // time would ask for 64 times as many turns, each with its serial turns beside.
        state.SetIterationTime(t);
    }

    double fastest = serialSeconds.front(), slowest = fastest, together = 0.0;
    for (double s : serialSeconds)
    {
        fastest = std::min(fastest, s);
        slowest = std::max(slowest, s);
        together += 1.0 / s;
    }
    const double perBlockUs = 1e6 / ((double)state.iterations() * blocksPerTurn);
    state.counters["serial_fastest_us"] = fastest * perBlockUs;
    state.counters["serial_slowest_us"] = slowest * perBlockUs;
    state.counters["threaded_us"] = threadedSeconds * perBlockUs;
    state.counters["speed_up"] = fastest / threadedSeconds;
    state.counters["efficiency"] = 1.0 / together / threadedSeconds;
    state.counters["cores"] = (double)cores.ids.size();
    state.SetItemsProcessed(state.iterations() * blocksPerTurn * startSoundHostBlock);
}
} // namespace

// Each iteration renders a turn of blocks on each engine; the minimum counts the threaded
// turns only, which are about a fifth of the run on two cores.
BENCHMARK(BM_ThreadScaling)->UseManualTime()->MinTime(0.4)->Unit(benchmark::kMillisecond);
