// Test helpers for preset blocks: building blocks chunk by chunk, splitting them back into
// chunks, and a processor's state as a block.
#pragma once

#include "engine/ZimlaEngine.h"
#include "presets/PresetChunkKinds.h"
#include "presets/readAndWriteDataChunk.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

/** Builds a block in the order of the calls; `raw` appends bytes as they are. */
struct BlockBuilder
{
    BlockBuilder& text(const char* tag, const juce::String& t)
    {
        writeDataChunkWithTextEdit(block, tag, t);
        return *this;
    }
    BlockBuilder& integer(const char* tag, int v)
    {
        writeDataChunkInt(block, tag, v);
        return *this;
    }
    BlockBuilder& real(const char* tag, float v)
    {
        writeDataChunkFloat(block, tag, v);
        return *this;
    }
    BlockBuilder& curve(const char* tag, std::vector<juce::Point<int>> points)
    {
        writeDataChunkCurve(block, tag, points);
        return *this;
    }
    BlockBuilder& raw(const std::string& bytes)
    {
        block.append(bytes.data(), bytes.size());
        return *this;
    }
    BlockBuilder& int32(int32_t v)
    {
        block.append(&v, 4); // the test machines are little-endian, as the format is
        return *this;
    }
    juce::MemoryBlock block;
};

inline juce::MemoryBlock stateOf(ZimlaEngine& p, bool withIdentity, bool withVolume)
{
    juce::MemoryBlock block;
    p.getStateInformation(block, withIdentity, withVolume);
    return block;
}

inline void read(ZimlaEngine& p, const juce::MemoryBlock& block)
{
    p.setStateInformation(block.getData(), (int)block.getSize());
}

/** The chunks of a well-formed block as (tag, payload bytes). */
inline std::vector<std::pair<std::string, std::string>> chunksOf(const void* data, size_t size)
{
    using zimla_presets::ChunkKind;
    std::vector<std::pair<std::string, std::string>> chunks;
    const char* p = static_cast<const char*>(data);
    size_t pos = 0;
    while (pos + 8 <= size)
    {
        const ChunkKind kind = zimla_presets::chunkKindOf(p + pos);
        int32_t head;
        std::memcpy(&head, p + pos + 4, 4);
        const bool sized = kind == ChunkKind::text || kind == ChunkKind::curve;
        const size_t n = sized ? (size_t)head : 4;
        if (kind == ChunkKind::unknown || head < 0 || pos + 4 + (sized ? 4 : 0) + n > size)
            break;
        chunks.emplace_back(std::string(p + pos, 4), std::string(p + pos + (sized ? 8 : 4), n));
        pos += (sized ? 8 : 4) + n;
    }
    if (pos != size)
        chunks.emplace_back("????", std::string(p + pos, size - pos));
    return chunks;
}

inline std::vector<std::pair<std::string, std::string>> chunksOf(const juce::MemoryBlock& b)
{
    return chunksOf(b.getData(), b.getSize());
}
