// Chunk writing and bounded chunk reading for preset blocks.
#include "presets/readAndWriteDataChunk.h"
#include "presets/PresetText.h"

#include <cstring>
#include <string>

namespace
{
// Preset blocks are built and taken apart here one chunk at a time. The write functions append a
// four-byte tag and a little-endian int32, then the content of text and curve chunks. Reading goes
// through ChunkReader, whose single position moves only when the expected tag is next and its
// chunk fits, so callers ask for tags in block order and a missing one leaves both position and
// variable alone. blockHoldsSound starts its own reader where readBlockIdentity found the identity
// to end.
void appendTag(juce::MemoryBlock& block, const char* tag)
{
    block.append(tag, 4);
}

void appendInt(juce::MemoryBlock& block, int32_t value)
{
    const uint32_t le = juce::ByteOrder::swapIfBigEndian((uint32_t)value);
    block.append(&le, 4);
}

int32_t readInt32(const char* at)
{
    uint32_t raw;
    std::memcpy(&raw, at, 4);
    return (int32_t)juce::ByteOrder::swapIfBigEndian(raw);
}

} // namespace

void writeDataChunkWithTextEdit(juce::MemoryBlock& block, const char* tag, juce::String text)
{
    // The count leaves out the terminating zero, so the stated length is one more: "Sin" is stored
    // with length 4 and takes 12 bytes with its head.
    const auto bytes = (int)text.getNumBytesAsUTF8();
    appendTag(block, tag);
    appendInt(block, bytes + 1);
    block.append(text.toRawUTF8(), (size_t)bytes + 1); // the zero byte comes with it
}

void writeDataChunkInt(juce::MemoryBlock& block, const char* tag, int value)
{
    appendTag(block, tag);
    appendInt(block, value);
}

void writeDataChunkFloat(juce::MemoryBlock& block, const char* tag, float value)
{
    uint32_t raw;
    // The bit pattern is copied, not the number converted, so 0.37 keeps its fraction and every
    // float comes back bit for bit.
    std::memcpy(&raw, &value, 4);
    appendTag(block, tag);
    appendInt(block, (int32_t)raw);
}

void writeDataChunkCurve(juce::MemoryBlock& block, const char* tag,
                         const std::vector<juce::Point<int>>& points)
{
    appendTag(block, tag);
    // Two int32 values per point: three points state a length of 24.
    appendInt(block, (int32_t)(8 * points.size()));
    for (const auto& p : points)
    {
        appendInt(block, p.x);
        appendInt(block, p.y);
    }
}

juce::String textFromChunkBytes(const char* bytes, int length)
{
    if (bytes == nullptr || length <= 0)
        return {};
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    const void* zero = std::memchr(s, 0, (size_t)length);
    // Text ends at the first zero byte, or at the stated length when there is none.
    const int n = zero != nullptr ? (int)(static_cast<const unsigned char*>(zero) - s) : length;

    // Rebuilt as well-formed UTF-8 in a zero-terminated copy, so that JUCE's decoder never
    // meets a sequence that runs past the chunk.
    std::string clean;
    clean.reserve((size_t)n);
    for (int i = 0; i < n;)
    {
        if (const int len = (int)zimla_presets::utf8SequenceLength(s + i, (size_t)(n - i)); len > 0)
        {
            clean.append(bytes + i, (size_t)len);
            i += len;
        }
        else
        {
            // Only one byte is given up before decoding resumes, so a stray lead byte followed by
            // "A" yields U+FFFD and then "A".
            clean.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    return juce::String::fromUTF8(clean.c_str(), (int)clean.size());
}

// Null data or a negative size gives length 0, which makes every tag and head test fail before a
// byte is read.
ChunkReader::ChunkReader(const void* data, int size)
    : bytes(static_cast<const char*>(data)), length(data != nullptr && size > 0 ? size : 0)
{
}

void ChunkReader::setCursor(const char* c)
{
    if (c < bytes)
        pos = 0;
    else
        pos = (int)std::min<std::ptrdiff_t>(c - bytes, length);
}

bool ChunkReader::tagIs(const char* tag) const
{
    return remaining() >= 4 && std::memcmp(cursor(), tag, 4) == 0;
}

int ChunkReader::indexedTag(const char* prefix) const
{
    if (remaining() < 4 || std::memcmp(cursor(), prefix, 3) != 0)
        return 0;
    const char d = cursor()[3];
    // "VCO3" gives 3, while "VCO0" gives 0 and so counts as no match.
    return d >= '1' && d <= '9' ? d - '0' : 0;
}

// Reads without a check of its own, so callers test headFits() or textFits() first.
int32_t ChunkReader::headValue() const
{
    return readInt32(cursor() + 4);
}

bool ChunkReader::textFits() const
{
    if (!headFits())
        return false;
    const int32_t stated = headValue();
    // Subtracting from what remains, rather than adding 8 to the stated length, keeps a length
    // near the int32 maximum from overflowing.
    return stated >= 0 && stated <= remaining() - 8;
}

juce::String ChunkReader::takeText()
{
    const int32_t stated = headValue();
    auto text = textFromChunkBytes(cursor() + 8, stated);
    // Moves by the stated length even if the text stopped at an earlier zero byte, otherwise the
    // next tag would be looked for inside this chunk.
    pos += 8 + stated;
    return text;
}

bool ChunkReader::readText(const char* tag, juce::String& text)
{
    if (!tagIs(tag) || !textFits())
        return false;
    text = takeText();
    return true;
}

bool ChunkReader::readInt(const char* tag, int& value)
{
    if (!tagIs(tag) || !headFits())
        return false;
    value = headValue();
    pos += 8;
    return true;
}

bool ChunkReader::readFloat(const char* tag, float& value)
{
    if (!tagIs(tag) || !headFits())
        return false;
    const uint32_t raw = (uint32_t)headValue();
    std::memcpy(&value, &raw, 4);
    pos += 8;
    return true;
}

void ChunkReader::skipChunk()
{
    if (!headFits())
    {
        pos = length;
        return;
    }
    const int64_t stated = std::max<int32_t>(0, headValue());
    // The sum is taken in 64 bits because a huge stated length would overflow int before the
    // clamp. Each call moves on at least 8 bytes or lands on the block's end, so a loop of skips
    // finishes.
    pos = (int)std::min<int64_t>((int64_t)pos + 8 + stated, length);
}

BlockIdentity readBlockIdentity(const void* data, int size)
{
    BlockIdentity id;
    ChunkReader reader(data, size);
    if (reader.size() < 8 || !reader.tagIs("PGNM") || !reader.textFits())
        return id;
    id.name = reader.takeText();
    id.hasName = true;
    if (reader.tagIs("CATG") && reader.headFits())
    {
        id.category = reader.headValue();
        id.hasCategory = true;
        // The category was read without moving, hence the 8 added for its chunk. With the name
        // "Sin Wave" (length 9) PGNM takes 17 bytes and end is 25.
        id.end = reader.position() + 8;
    }
    return id;
}

bool blockHoldsSound(const void* data, int size)
{
    ChunkReader in(data, size);
    if (const BlockIdentity id = readBlockIdentity(data, size); id.hasCategory)
        in.setCursor(in.block() + id.end);
    else if (id.hasName)
        return false; // the reader starts again at PGNM and stops there
    // These three only receive values that are thrown away; the reads below serve to move the
    // position. A chunk that is out of order or incomplete stops the walk, as no later tag matches
    // there.
    int value = 0;
    float number = 0.0f;
    juce::String text;
    in.readInt("FACT", value);
    in.readText("PTNG", text);
    in.readText("PTNH", text);
    bool formula = false;
    for (const char* tag : {"WVFM", "FREQ", "RESO"})
        formula = in.readText(tag, text) || formula;
    if (formula)
        return true;
    in.readText("HELP", text);
    for (const char* tag : {"FTYP", "POLY"})
        in.readInt(tag, value);
    in.readFloat("PORT", number);
    for (const char* tag : {"SPMN", "RTRG", "RELP"})
        in.readInt(tag, value);
    in.readFloat("POLS", number);
    in.readFloat("VOLU", number);
    // Reached only when none of the three formulas above was read. The chunk is tested, not taken,
    // since one that fits is enough.
    return (in.indexedTag("VCO") != 0 || in.indexedTag("EXP") != 0) && in.textFits();
}
