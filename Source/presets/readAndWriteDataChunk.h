// Writing and reading the chunks of a preset block: tagged text, integer, float and curve
// chunks, little-endian, one after the other without header or padding. The reader never
// looks outside the block, whatever lengths the block claims.
#pragma once

#include "common/JucePoint.h"
#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** Appends a text chunk: the first four bytes of `tag`, L = the UTF-8 length of `text` + 1,
    the UTF-8 bytes and a zero byte. Any thread, on a block it owns. */
void writeDataChunkWithTextEdit(juce::MemoryBlock& block, const char* tag, juce::String text);
/** Appends an integer chunk: the tag and the int32 value. */
void writeDataChunkInt(juce::MemoryBlock& block, const char* tag, int value);
/** Appends a float chunk: the tag and the float32 value. */
void writeDataChunkFloat(juce::MemoryBlock& block, const char* tag, float value);
/** Appends a curve chunk: the tag, L = 8 n, then the n points as int32 (x, y) pairs. */
void writeDataChunkCurve(juce::MemoryBlock& block, const char* tag,
                         const std::vector<juce::Point<int>>& points);

/** The text of a text chunk's bytes: up to the first zero byte, never beyond `length`,
    decoded as UTF-8. A byte that is not part of a well-formed sequence becomes U+FFFD. */
juce::String textFromChunkBytes(const char* bytes, int length);

/** A reading position in one block. A chunk "is next" only when its tag and its fixed part
    (length or value) lie within the block; a text chunk is taken only when its stated
    length fits too, and then the position moves by that stated length. */
class ChunkReader
{
public:
    ChunkReader(const void* data, int size);

    const char* block() const { return bytes; }
    int size() const { return length; }
    int position() const { return pos; }
    int remaining() const { return length - pos; }
    const char* cursor() const { return bytes + pos; }
    void rewind() { pos = 0; }
    /** Takes over a pointer that a curve loader advanced, clamped to the block. */
    void setCursor(const char* c);

    /** At least four bytes remain and they equal `tag` (four bytes compared). */
    bool tagIs(const char* tag) const;
    /** At least four bytes remain and they hold `prefix` (three bytes) and a digit 1..9, which
        is returned (else 0). */
    int indexedTag(const char* prefix) const;
    /** The chunk's head (tag and one int32) lies within the block. */
    bool headFits() const { return remaining() >= 8; }
    /** The int32 after the tag; only when headFits(). */
    int32_t headValue() const;
    /** The chunk at the position is a text chunk with a head that fits and a stated length
        from 0 up to what remains after the head. */
    bool textFits() const;

    /** If the next chunk has this tag and is complete: its value, and the position moves on. */
    bool readText(const char* tag, juce::String& text);
    bool readInt(const char* tag, int& value);
    bool readFloat(const char* tag, float& value);
    /** The text of the text chunk at the position (textFits() must hold); moves past it. */
    juce::String takeText();
    /** Moves past the chunk at the position by its stated length (a negative one counts as
        none), or to the block's end when the head or the stated length runs past it. */
    void skipChunk();

private:
    const char* bytes;
    int length;
    int pos = 0;
};

/** The identity a block begins with: a PGNM text chunk that lies within the block and, right
    after it, a complete CATG chunk. */
struct BlockIdentity
{
    bool hasName = false;
    bool hasCategory = false;
    juce::String name;
    int category = 0;
    /** Position just after CATG when hasCategory. */
    int end = 0;
};

/** Reads the leading PGNM and CATG of a block of at least 8 bytes. */
BlockIdentity readBlockIdentity(const void* data, int size);

/** True when reading the block as a sound reads at least one formula chunk (WVFM, FREQ, RESO,
    VCOk or EXPk) whole, walking the chunks in the reader's order. A block that does not begin
    with a chunk the reader knows, or whose formulas are cut off, holds no sound: reading it
    would only reset every formula to "0". */
bool blockHoldsSound(const void* data, int size);
