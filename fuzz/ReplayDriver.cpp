// A bounded, deterministic stand-in for libFuzzer, so that every build (not only clang fuzz
// builds) throws malformed input at the fuzz targets as part of the tests.
//
//   fuzz_TARGET [--runs N] [--seed S] [--only K] SEED_DIR_OR_FILE...
//
// Runs each seed input once, then N inputs made by mutating seeds with a generator seeded by S.
// Mutation K alone is replayed with --only K, which is how a failure found here is reproduced.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using Bytes = std::vector<uint8_t>;

struct SplitMix
{
    uint64_t state;
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    size_t below(size_t n) { return n == 0 ? 0 : (size_t)(next() % n); }
};

void addSeeds(const std::filesystem::path& path, std::vector<Bytes>& seeds)
{
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(path))
    {
        for (const auto& entry : std::filesystem::directory_iterator(path))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end()); // the same order on every machine
    }
    else if (std::filesystem::is_regular_file(path))
        files.push_back(path);
    for (const auto& f : files)
    {
        std::ifstream in(f, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
}

Bytes mutate(const std::vector<Bytes>& seeds, SplitMix& random)
{
    constexpr size_t maxSize = 8192;
    Bytes b = seeds[random.below(seeds.size())];
    const size_t steps = 1 + random.below(6);
    for (size_t s = 0; s < steps; ++s)
    {
        switch (random.below(7))
        {
            case 0: // flip a bit
                if (!b.empty())
                    b[random.below(b.size())] ^= (uint8_t)(1u << random.below(8));
                break;
            case 1: // any byte
                if (!b.empty())
                    b[random.below(b.size())] = (uint8_t)random.next();
                break;
            case 2: // a boundary byte
                if (!b.empty())
                {
                    static const uint8_t edges[] = {0, 1, 0x7F, 0x80, 0xFF, '(', ')', '^', '/', '-', '9'};
                    b[random.below(b.size())] = edges[random.below(sizeof edges)];
                }
                break;
            case 3: // insert
                if (b.size() < maxSize)
                    b.insert(b.begin() + (long)random.below(b.size() + 1), (uint8_t)random.next());
                break;
            case 4: // erase a span
                if (!b.empty())
                {
                    const size_t at = random.below(b.size());
                    b.erase(b.begin() + (long)at,
                            b.begin() + (long)std::min(b.size(), at + 1 + random.below(8)));
                }
                break;
            case 5: // repeat a span
                if (!b.empty() && b.size() < maxSize)
                {
                    const size_t at = random.below(b.size()),
                                 n = 1 + random.below(std::min<size_t>(b.size() - at, 64));
                    const Bytes span(b.begin() + (long)at, b.begin() + (long)(at + n));
                    b.insert(b.begin() + (long)random.below(b.size() + 1), span.begin(), span.end());
                }
                break;
            default: // splice with another seed
            {
                const Bytes& other = seeds[random.below(seeds.size())];
                const size_t cut = random.below(b.size() + 1), from = random.below(other.size() + 1);
                b.resize(cut);
                b.insert(b.end(), other.begin() + (long)from, other.end());
                if (b.size() > maxSize)
                    b.resize(maxSize);
            }
        }
    }
    return b;
}
} // namespace

int main(int argc, char** argv)
{
    long runs = 2000, only = -1;
    uint64_t seed = 1;
    std::vector<Bytes> seeds;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if ((a == "--runs" || a == "--seed" || a == "--only") && i + 1 < argc)
        {
            const long v = std::strtol(argv[++i], nullptr, 10);
            if (a == "--runs")
                runs = v;
            else if (a == "--only")
                only = v;
            else
                seed = (uint64_t)v;
        }
        else
            addSeeds(a, seeds);
    }
    if (seeds.empty())
        seeds.emplace_back();

    if (only < 0)
        for (const auto& s : seeds)
            LLVMFuzzerTestOneInput(s.data(), s.size());
    SplitMix random{seed};
    for (long k = 0; k < runs; ++k)
    {
        const Bytes input = mutate(seeds, random);
        if (only < 0 || k == only)
            LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%zu seeds and %ld mutations (seed %llu) ran without a fault\n", seeds.size(),
                only < 0 ? runs : 1, (unsigned long long)seed);
    return 0;
}
