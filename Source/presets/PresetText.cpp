// The readable text form of a preset block: writing it from the chunks and reading it back.
#include "presets/PresetText.h"

#include "presets/PresetChunkKinds.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

namespace zimla_presets
{
//------------------------------------------------------------------------------
// Block to text

namespace
{
// Converts a preset block to text, one line per chunk, and back. blockToText walks the chunks by
// tag and length and falls back to hexadecimal forms where the readable one could not restore the
// same bytes. textToBlock hands each line to parseLine, which reads it through a LineParser and
// appends the chunk's bytes. Both directions take a chunk's layout from chunkKindOf, so a change
// to a written form needs the matching change in the reader.
int32_t readInt32(const unsigned char* p)
{
    // Assembled byte by byte, lowest first, so the result does not depend on the machine's byte
    // order: 2C 01 00 00 gives 300. Each byte is widened to unsigned first, because shifting a
    // high byte by 24 could overflow an int.
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

std::string hexBytes(const unsigned char* p, size_t n)
{
    std::string s;
    // Room for a space, two digits and the terminating zero.
    char buf[4];
    for (size_t i = 0; i < n; ++i)
    {
        std::snprintf(buf, sizeof buf, "%s%02X", i == 0 ? "" : " ", p[i]);
        s += buf;
    }
    return s;
}

std::string quoted(const unsigned char* p, size_t n)
{
    std::string s = "\"";
    for (size_t i = 0; i < n;)
    {
        const unsigned char c = p[i];
        // Zero when no valid UTF-8 sequence starts here or the text ends within it; that byte is
        // then escaped alone and the scan resumes at the next one. Control characters are valid
        // sequences of length 1, so they must be tested before the branch that copies.
        const size_t len = utf8SequenceLength(p + i, n - i);
        if (c == '"' || c == '\\')
            s += std::string("\\") + (char)c;
        else if (c == '\n')
            s += "\\n";
        else if (c == '\r')
            s += "\\r";
        else if (c == '\t')
            s += "\\t";
        else if (c < 0x20 || c == 0x7F || len == 0)
        {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            s += buf;
        }
        else
        {
            s.append(reinterpret_cast<const char*>(p + i), len);
            i += len;
            continue;
        }
        ++i;
    }
    return s + "\"";
}

// Finds the shortest decimal that reads back to the same bits: 0.1f needs one digit, and nine are
// enough for any finite float. Comparing bits instead of values keeps -0 apart from 0.
std::string floatText(uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, 4);
    char buf[64];
    if (std::isfinite(v))
        for (int precision = 1; precision <= 9; ++precision)
        {
            std::snprintf(buf, sizeof buf, "%.*g", precision, (double)v);
            const float back = std::strtof(buf, nullptr);
            uint32_t backBits;
            std::memcpy(&backBits, &back, 4);
            if (backBits == bits)
                return buf;
        }
    // Infinities and NaNs are written as their bit pattern, infinity as "bits 7F800000", which
    // parseLine reads back with hex(8).
    std::snprintf(buf, sizeof buf, "bits %08X", bits);
    return buf;
}
} // namespace

std::string blockToText(const unsigned char* data, size_t size)
{
    std::string out;
    size_t pos = 0;
    while (pos < size)
    {
        const unsigned char* p = data + pos;
        const size_t left = size - pos;
        // Tag and following int32 take eight bytes; with fewer left there is no chunk to read.
        const ChunkKind kind = left >= 8 ? chunkKindOf(reinterpret_cast<const char*>(p)) : ChunkKind::unknown;
        // For text and curve chunks this is the payload length, for the other kinds the value
        // itself.
        const int32_t head = kind != ChunkKind::unknown ? readInt32(p + 4) : 0;
        const bool sized = kind == ChunkKind::text || kind == ChunkKind::curve;
        // `left - 8` cannot wrap round here, since a known kind implies at least eight bytes left.
        if (kind == ChunkKind::unknown || (sized && (head < 0 || (size_t)head > left - 8)))
        {
            // Without a trustworthy length the next chunk cannot be found, so all the rest becomes
            // raw lines: 70 bytes give lines of 32, 32 and 6.
            for (size_t i = pos; i < size; i += 32)
                out += "raw " + hexBytes(data + i, std::min<size_t>(32, size - i)) + "\n";
            break;
        }

        const std::string tag(reinterpret_cast<const char*>(p), 4);
        const unsigned char* payload = p + 8;
        const size_t n = sized ? (size_t)head : 0;
        if (kind == ChunkKind::int32)
            out += tag + " " + std::to_string(head) + "\n";
        else if (kind == ChunkKind::float32)
            out += tag + " " + floatText((uint32_t)head) + "\n";
        else if (kind == ChunkKind::text)
        {
            // The plain form holds exactly a text followed by its one zero byte.
            const bool plain = n >= 1 && payload[n - 1] == 0 && std::memchr(payload, 0, n - 1) == nullptr;
            // The bytes 41 42 00 become "AB" in quotes; 41 42 without the zero become `bytes 41
            // 42`, because the reader adds a zero to quoted text.
            out += tag + (plain ? " " + quoted(payload, n - 1) : " bytes " + hexBytes(payload, n)) + "\n";
        }
        else if (n % 8 == 0)
        {
            // An empty curve is written as its tag alone, which reads back as length 0.
            out += tag;
            for (size_t i = 0; i < n; i += 8)
                out += " (" + std::to_string(readInt32(payload + i)) + ", " +
                       std::to_string(readInt32(payload + i + 4)) + ")";
            out += "\n";
        }
        else
            out += tag + " bytes " + hexBytes(payload, n) + "\n";
        // Values without a length have n = 0 and advance 8 bytes; a text of length 3 advances 11.
        pos += 8 + n;
    }
    return out;
}

//------------------------------------------------------------------------------
// Text to block

namespace
{
/** Reads the values of one line. The first fault is kept in `error`; after it every read
    gives a neutral value, so callers check once at the end. */
class LineParser
{
public:
    explicit LineParser(const std::string& text) : s(text) {}

    std::string error;
    bool ok() const { return error.empty(); }
    void fail(const std::string& message)
    {
        if (error.empty())
            error = message;
    }

    void skipSpaces()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r'))
            ++i;
    }
    bool atEnd()
    {
        skipSpaces();
        return i >= s.size();
    }
    bool accept(char c)
    {
        skipSpaces();
        // Refusing everything after a fault is what ends parseLine's loop over curve points.
        if (ok() && i < s.size() && s[i] == c)
        {
            ++i;
            return true;
        }
        return false;
    }
    void expect(char c)
    {
        if (!accept(c))
            fail(std::string("expected '") + c + "'");
    }
    std::string word()
    {
        skipSpaces();
        const size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r')
            ++i;
        return s.substr(start, i - start);
    }
    bool acceptWord(const char* w)
    {
        skipSpaces();
        const size_t n = std::strlen(w);
        // The word must end here too, so "bytes1" does not match; on a mismatch only the spaces
        // before it are consumed.
        if (s.compare(i, n, w) == 0 && (i + n == s.size() || s[i + n] == ' ' || s[i + n] == '\t'))
        {
            i += n;
            return true;
        }
        return false;
    }
    int32_t int32()
    {
        skipSpaces();
        const char* start = s.c_str() + i;
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(start, &end, 10);
        if (end == start)
        {
            fail("expected an integer");
            return 0;
        }
        i += (size_t)(end - start);
        // errno catches numbers too large for long long, the comparisons those that fit there but
        // not in 32 bits, such as 3000000000.
        if (errno != 0 || v < INT32_MIN || v > INT32_MAX)
        {
            fail("integer out of range");
            return 0;
        }
        return (int32_t)v;
    }
    /** Exactly `digits` hexadecimal digits. */
    uint32_t hex(size_t digits)
    {
        uint32_t v = 0;
        for (size_t n = 0; n < digits; ++n, ++i)
        {
            // Does not skip spaces, so the digits must be adjacent and start at the current
            // position.
            const int d = i < s.size() ? hexDigit(s[i]) : -1;
            if (d < 0)
            {
                fail("expected " + std::to_string(digits) + " hexadecimal digits");
                return 0;
            }
            v = v * 16 + (uint32_t)d;
        }
        return v;
    }
    Bytes byteList()
    {
        Bytes b;
        while (ok() && !atEnd())
        {
            b.push_back((unsigned char)hex(2));
            // Without this check "4142" would pass as two bytes although no space divides them.
            if (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r')
                fail("bytes are two hexadecimal digits each");
        }
        return b;
    }
    Bytes quotedText()
    {
        Bytes b;
        expect('"');
        while (ok())
        {
            if (i >= s.size())
            {
                fail("unterminated text");
                break;
            }
            const char c = s[i++];
            if (c == '"')
                break;
            if (c != '\\')
            {
                // Bytes outside escapes are copied unchanged, so UTF-8 text needs no decoding
                // here.
                b.push_back((unsigned char)c);
                continue;
            }
            // A backslash at the very end of the line yields 0, which falls through to the
            // unknown-escape fault.
            const char e = i < s.size() ? s[i++] : 0;
            if (e == 'n')
                b.push_back('\n');
            else if (e == 'r')
                b.push_back('\r');
            else if (e == 't')
                b.push_back('\t');
            else if (e == '"' || e == '\\')
                b.push_back((unsigned char)e);
            else if (e == 'x')
                b.push_back((unsigned char)hex(2));
            else
                fail(std::string("unknown escape \\") + e);
        }
        return b;
    }
    float floatValue()
    {
        skipSpaces();
        const char* start = s.c_str() + i;
        char* end = nullptr;
        const float v = std::strtof(start, &end);
        if (end == start)
        {
            fail("expected a number");
            return 0.0f;
        }
        i += (size_t)(end - start);
        return v;
    }

private:
    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Only a reference: the string must outlive the parser, as parseLine's own parameter does.
    const std::string& s;
    size_t i = 0;
};

void appendInt32(Bytes& b, int64_t v)
{
    // The inverse of readInt32: 300 becomes 2C 01 00 00.
    const uint32_t u = (uint32_t)(int32_t)v;
    for (int k = 0; k < 4; ++k)
        b.push_back((unsigned char)(u >> (8 * k)));
}

void appendSized(Bytes& block, const std::string& tag, const Bytes& payload)
{
    block.insert(block.end(), tag.begin(), tag.end());
    appendInt32(block, (int64_t)payload.size());
    block.insert(block.end(), payload.begin(), payload.end());
}

/** Appends the bytes one line stands for; the message of its fault, or empty. */
std::string parseLine(const std::string& line, Bytes& block)
{
    LineParser in(line);
    const std::string tag = in.word();
    if (tag == "raw")
    {
        const Bytes b = in.byteList();
        block.insert(block.end(), b.begin(), b.end());
        return in.error;
    }
    // Must come before chunkKindOf, which reads four bytes of the tag.
    if (tag.size() != 4)
        return "a chunk tag has four characters: \"" + tag + "\"";
    const ChunkKind kind = chunkKindOf(tag.c_str());
    if (kind == ChunkKind::unknown)
        return "unknown chunk tag \"" + tag + "\" (write unknown bytes as raw)";

    // Built apart from `block`, so that a fault later in the line leaves no partial chunk behind.
    Bytes chunk;
    if ((kind == ChunkKind::text || kind == ChunkKind::curve) && in.acceptWord("bytes"))
        appendSized(chunk, tag, in.byteList());
    else if (kind == ChunkKind::text)
    {
        Bytes text = in.quotedText();
        // The quoted form leaves out the closing zero byte; "AB" is therefore stored with length
        // 3.
        text.push_back(0);
        appendSized(chunk, tag, text);
    }
    else if (kind == ChunkKind::int32)
    {
        chunk.insert(chunk.end(), tag.begin(), tag.end());
        appendInt32(chunk, in.int32());
    }
    else if (kind == ChunkKind::float32)
    {
        uint32_t bits;
        if (in.acceptWord("bits"))
        {
            in.skipSpaces();
            bits = in.hex(8);
        }
        else
        {
            const float v = in.floatValue();
            std::memcpy(&bits, &v, 4);
        }
        chunk.insert(chunk.end(), tag.begin(), tag.end());
        appendInt32(chunk, (int32_t)bits);
    }
    else
    {
        Bytes points;
        // Each point adds eight bytes, x before y, so "(0, 5) (10, 7)" gives a length of 16. No
        // point at all is a valid, empty curve.
        while (in.accept('('))
        {
            appendInt32(points, in.int32());
            in.expect(',');
            appendInt32(points, in.int32());
            in.expect(')');
        }
        appendSized(chunk, tag, points);
    }
    if (in.ok() && !in.atEnd())
        in.fail("unexpected text after the value");
    if (in.ok())
        block.insert(block.end(), chunk.begin(), chunk.end());
    return in.error;
}
} // namespace

// Appends to `block` without clearing it. On a fault it stops at that line, and what earlier lines
// produced stays in `block`, so a caller has to look at the result before using it.
bool textToBlock(const std::string& text, Bytes& block, TextError& error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        // Blank and comment lines count too, so the reported number matches the line in the text.
        ++number;
        // getline leaves the carriage return of a CRLF ending in place, so it counts as blank. A
        // '#' starts a comment only as the first visible character; inside quoted text it is kept.
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        if (std::string message = parseLine(line.substr(first), block); !message.empty())
        {
            error = {number, std::move(message)};
            return false;
        }
    }
    return true;
}
} // namespace zimla_presets

// Needs n to be at least 1, because the first byte is read before any check. Returns the length of
// the sequence at `s`, or 0 when it is malformed or cut short.
size_t zimla_presets::utf8SequenceLength(const unsigned char* s, size_t n)
{
    const unsigned char c = s[0];
    // The leading bits give the length: 0xE2 >> 4 is 0xE, so three bytes. A continuation byte such
    // as 0x82 matches no pattern and gives 0.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || len > n)
        return 0;
    // The mask drops the length bits. For E2 82 AC it leaves 2, and the loop then adds six bits at
    // a time: 0x82, then 0x20AC.
    uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (size_t i = 1; i < len; ++i)
    {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not text.
    static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the minimum of 0x80 for two bytes, and is refused.
    if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}
