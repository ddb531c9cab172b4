// The bench's own main: runs the benchmarks as usual, then prints the figures that matter as
// ratios and targets in one table, from the medians when repetitions are asked for (`make
// bench` asks for five) and from the single runs otherwise.
#include "engine/ZimlaEngine.h"
#include "presets/PresetStores.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace
{
// The times are per iteration and already converted to nanoseconds, so benchmarks that report in
// different units can be divided by each other.
struct Figure
{
    double realNs = 0.0, cpuNs = 0.0;
    std::map<std::string, double> counters;
    std::string label;
};

// Collects results while the library runs the benchmarks: each ReportRuns call files its runs
// under a cleaned name, and printSummary looks those names up once everything has finished.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The base class prints the usual console table; without this call only the summary would
        // appear.
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
        {
            // A failed run stores no figure, so the rows that depend on it are left out instead of
            // showing a meaningless time.
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Other aggregates, such as the mean and the standard deviation, share the run name
            // and would overwrite the median.
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            // run_name carries no aggregate suffix, so a median lands on the same key as the
            // single runs it was taken from.
            const std::string name = plainName(run.run_name.str());
            // Once a median is held, a later single run of that name may not replace it. Without
            // medians, the last single run wins.
            if (!median && medians.count(name) != 0)
                continue;
            if (median)
                medians[name] = true;
            // The multiplier is the number of units in a second: for milliseconds it is 1000, so
            // toNs is 1e6 and an adjusted time of 2.5 becomes 2,500,000 ns.
            const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            Figure& f = figures[name];
            f.realNs = run.GetAdjustedRealTime() * toNs;
            f.cpuNs = run.GetAdjustedCPUTime() * toNs;
            f.label = run.report_label;
            for (const auto& [key, counter] : run.counters)
                f.counters[key] = counter.value;
        }
    }

    // A row whose benchmark did not run is skipped, so a filtered run prints a shorter table.
    void printSummary() const
    {
        std::printf("\nSummary (medians; a ratio is the first time over the second)\n");
        std::printf("%-62s %12s  %s\n", "figure", "value", "target");
        // The names given here must match the registered ones exactly, including the "/real_time"
        // or "/manual_time" that the library appends for those timing modes. A mismatch drops the
        // row silently. The bound of 4 follows the number of formulas.
        for (int i = 0; i < 4; ++i)
            ratio("formula " + std::to_string(i) + " / same expression as a C++ loop",
                  "BM_Formula/" + std::to_string(i), "BM_Loop/" + std::to_string(i), false, "");
        // The rows of the speed goals first, each with its goal.
        ratio("reference patch 8 voices: engine / vector loops (fast build)",
              "BM_ReferencePatchEngine/real_time", "BM_ReferencePatchVectorLoop/real_time", true, "<= 1.0");
        ratio("reference patch 8 voices: engine / native per-sample loop",
              "BM_ReferencePatchEngine/real_time", "BM_ReferencePatchLoop/real_time", true, "<= 1.1");
        ratio("reference patch: per-sample loop / vector loops", "BM_ReferencePatchLoop/real_time",
              "BM_ReferencePatchVectorLoop/real_time", true, "");
        // Argument 1 selects clean and 0 classic, so a value of 1.05 means that clean costs 5 %
        // more.
        ratio("start sound 8 voices: clean / classic output quality", "BM_StartSoundQuality/1/real_time",
              "BM_StartSoundQuality/0/real_time", true, "<= 1.08");
        ratio("FM Lead 8 voices, held: clean at the raised rate / classic",
              "BM_RaisedRateQuality/1/real_time", "BM_RaisedRateQuality/0/real_time", true, "<= 1.8");
        ratio("No Name1 8 voices, held: clean at the raised rate / classic",
              "BM_SyncedSoundQuality/1/real_time", "BM_SyncedSoundQuality/0/real_time", true, "<= 1.8");
        counter("released note, clean, below -120 dBFS: ms CPU per s", "BM_ReleasedNote/1/manual_time",
                "released_ms_per_s", "0 (the voice ends)");
        counter("released note, classic, same time: ms CPU per s", "BM_ReleasedNote/0/manual_time",
                "released_ms_per_s", "");
        counter("start sound 8 voices, 2 cores: best time they allow / threaded",
                "BM_ThreadScaling/manual_time", "efficiency", ">= 0.92", true);
        counter("start sound 8 voices, 2 cores: serial on the faster / threaded",
                "BM_ThreadScaling/manual_time", "speed_up", "", true);
        ratio("start sound 8 voices: engine / hand-written loop", "BM_StartSoundEngine/0/real_time",
              "BM_StartSoundHandWritten/real_time", true, "<= 1.0");
        ratio("start sound 8 voices: serial / threaded, unpinned", "BM_StartSoundEngine/0/real_time",
              "BM_StartSoundEngine/1/real_time", true, "");
        // Argument 1 is the polyphase form and 0 the direct one, so a value below 1 means that
        // polyphase is faster.
        ratio("clean decimator, 512 host samples: polyphase / direct form", "BM_Decimator/1",
              "BM_Decimator/0", false, "");
        ratio("no key held: threaded / serial", "BM_EmptyEngine/1/real_time", "BM_EmptyEngine/0/real_time",
              true, "<= 1.0");
        ratio("wavForm / plain interpolated table read", "BM_WavForm", "BM_PlainTableRead", false, "");
        time("formula edit: lock held when built under it (us)", "BM_EditBuiltUnderLock", "");
        time("formula edit: lock held for the exchange (us)", "BM_EditLockHold/manual_time", "<= 100", true);
        time("formula edit: whole edit, beside the engine (us)", "BM_EditWhole", "");
        time("rebuilding one wave, 9 tables (us)", "BM_RebuildOneWave", "");
        // These three rows use counters because the run's own time covers a pass over all the
        // presets. Each counter is built from per-preset medians, so a single slow load does not
        // decide the maximum.
        counter("preset load: whole load, slowest preset (us)", "BM_FactoryPresetLoadUnderLock", "max_us",
                "");
        counter("preset load: lock held, median over presets (us)", "BM_FactoryPresetLoadUnderLock",
                "lock_median_us", "<= 100");
        counter("preset load: lock held, slowest preset (us)", "BM_FactoryPresetLoadUnderLock", "lock_max_us",
                "<= 100");

        std::printf("\nFactory presets, 8 held keys at 44.1 kHz: times real time\n");
        std::printf("%4s  %-52s %9s %9s %8s\n", "#", "preset", "serial", "threaded", "speed-up");
        for (int i = 0; i < factoryPresetCount; ++i)
        {
            const auto serial =
                find("BM_FactoryPreset/preset:" + std::to_string(i) + "/threaded:0/real_time");
            const auto threaded =
                find("BM_FactoryPreset/preset:" + std::to_string(i) + "/threaded:1/real_time");
            // Both runs are required, even for a monophonic sound that shows only the serial
            // figure.
            if (serial == nullptr || threaded == nullptr)
                continue;
            // The block lasts about 11.61 ms, so a block rendered in 1.161 ms is shown as 10.0x.
            const double blockNs = 512.0 / 44100.0 * 1e9; // the bench's host block
            // Both columns of a monophonic sound time the same path: their ratio is the
            // machine's noise, not a cost of threads.
            if (const auto line = serial->counters.find("one_line_voice");
                line != serial->counters.end() && line->second != 0.0)
            {
                // The dashes are passed as strings, so this format has %s where the full row below
                // has numbers.
                std::printf("%4d  %-52s %8.1fx %9s %8s\n", i, serial->label.c_str(), blockNs / serial->realNs,
                            "-", "-");
                continue;
            }
            // The speed-up is serial time over threaded time: 3 ms against 1.5 ms prints 2.00x,
            // and a value below 1 means that threads made it slower.
            std::printf("%4d  %-52s %8.1fx %8.1fx %7.2fx\n", i, serial->label.c_str(),
                        blockNs / serial->realNs, blockNs / threaded->realNs,
                        serial->realNs / threaded->realNs);
        }
        std::printf("  -: a monophonic sound, whose one voice renders on the audio thread either way\n");
    }

private:
    /** The name without the run-length settings, which say how long, not what, was measured. */
    static std::string plainName(std::string name)
    {
        // For example, "BM_X/1/min_time:2.000/real_time" becomes "BM_X/1/real_time", so the
        // lookups in printSummary work whatever run length was chosen.
        for (const char* setting : {"/min_time:", "/iterations:"})
            if (const auto at = name.find(setting); at != std::string::npos)
            {
                // The search starts after the setting's own slash. If no further slash follows,
                // the setting is the last part and everything to the end is erased.
                const auto end = name.find('/', at + 1);
                name.erase(at, end == std::string::npos ? std::string::npos : end - at);
            }
        return name;
    }

    // Returns null for a benchmark without a stored figure, which callers must check. The pointer
    // refers into `figures` and stays valid while that entry exists.
    const Figure* find(const std::string& name) const
    {
        const auto f = figures.find(name);
        return f == figures.end() ? nullptr : &f->second;
    }
    void ratio(const std::string& what, const std::string& a, const std::string& b, bool realTime,
               const char* target) const
    {
        // Prints a over b, so a value below 1 means that the first is faster. `realTime` picks
        // wall-clock or manually reported time, which threaded work needs because processor time
        // does not show how long the block took.
        const auto fa = find(a), fb = find(b);
        if (fa != nullptr && fb != nullptr)
            std::printf("%-62s %11.2fx  %s\n", what.c_str(),
                        realTime ? fa->realNs / fb->realNs : fa->cpuNs / fb->cpuNs, target);
    }
    /** A run's time in microseconds: its processor time, or with `realTime` its measured
        (or manually reported) time. */
    void time(const std::string& what, const std::string& name, const char* target,
              bool realTime = false) const
    {
        // Figures are held in nanoseconds, so 52,300 prints as 52.3.
        if (const auto f = find(name))
            std::printf("%-62s %12.1f  %s\n", what.c_str(), (realTime ? f->realNs : f->cpuNs) / 1000.0,
                        target);
    }
    /** A counter of a run, as a time in microseconds or, with `isRatio`, as a ratio. */
    void counter(const std::string& what, const std::string& name, const std::string& key, const char* target,
                 bool isRatio = false) const
    {
        // The key is checked first because at() throws on a missing one. Both formats take the
        // same arguments in the same order, a text, a double and a text, and must stay that way.
        if (const auto f = find(name); f != nullptr && f->counters.count(key) != 0)
            std::printf(isRatio ? "%-62s %11.2fx  %s\n" : "%-62s %12.1f  %s\n", what.c_str(),
                        f->counters.at(key), target);
    }

    std::map<std::string, Figure> figures;
    // Used as a set: a name is present once its median has been stored, and the value is not read.
    std::map<std::string, bool> medians;
};
} // namespace

int main(int argc, char** argv)
{
    // Initialize removes the flags it recognises from argv, so it has to come before the check for
    // leftover arguments.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    // Returns after the selected benchmarks have reported to this object, so the summary has to be
    // printed after it.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
