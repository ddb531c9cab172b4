// The kinds of chunk a preset block holds, by tag. Plain C++ without JUCE, so that the
// build-time preset converter and the engine agree on one table.
#pragma once

#include <cstring>

namespace zimla_presets
{
enum class ChunkKind
{
    unknown,
    text,    // int32 L, then L bytes: UTF-8 text and a zero byte
    int32,   // int32 value
    float32, // float32 value
    curve    // int32 L = 8 n, then n pairs of int32 (x, y)
};

/** The kind of the chunk whose four-byte tag starts at `tag`. Tags are case-sensitive; the
    indexed ones (VCO, EXP, SLD, WAV, GGG, ENV, REL) take a digit 1..9 as fourth byte. */
inline ChunkKind chunkKindOf(const char* tag)
{
    struct Entry
    {
        const char* tag;
        ChunkKind kind;
    };
    static const Entry fixed[] = {
        {"PGNM", ChunkKind::text},    {"PTNG", ChunkKind::text},    {"PTNH", ChunkKind::text},
        {"WVFM", ChunkKind::text},    {"FREQ", ChunkKind::text},    {"RESO", ChunkKind::text},
        {"HELP", ChunkKind::text},    {"CATG", ChunkKind::int32},   {"FACT", ChunkKind::int32},
        {"FTYP", ChunkKind::int32},   {"POLY", ChunkKind::int32},   {"SPMN", ChunkKind::int32},
        {"RTRG", ChunkKind::int32},   {"RELP", ChunkKind::int32},   {"PORT", ChunkKind::float32},
        {"POLS", ChunkKind::float32}, {"VOLU", ChunkKind::float32},
    };
    for (const auto& e : fixed)
        if (std::memcmp(tag, e.tag, 4) == 0)
            return e.kind;

    static const Entry indexed[] = {
        {"VCO", ChunkKind::text},  {"EXP", ChunkKind::text},  {"SLD", ChunkKind::float32},
        {"WAV", ChunkKind::curve}, {"GGG", ChunkKind::curve}, {"ENV", ChunkKind::curve},
        {"REL", ChunkKind::curve},
    };
    if (tag[3] >= '1' && tag[3] <= '9')
        for (const auto& e : indexed)
            if (std::memcmp(tag, e.tag, 3) == 0)
                return e.kind;
    return ChunkKind::unknown;
}
} // namespace zimla_presets
