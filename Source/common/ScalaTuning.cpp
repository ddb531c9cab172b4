/*
 * Turns the text of a scale and of a keyboard map into a frequency for each of 128 keys. Both
 * readers pull lines through one LineReader, take the first word of each, check it, and build a
 * local result that reaches the caller only when the whole text was accepted. The key table comes
 * from measuring keys in cents above the middle note and shifting them so that the reference key
 * lands on its frequency. InstanceTuning runs reading and tuning on local copies and replaces its
 * own state last, so a refusal at any stage leaves the former tuning in force.
 */
#include "common/ScalaTuning.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
// Bounds that keep a hostile file from costing memory or time; real scales and maps are far
// below them.
constexpr int maxDegrees = 65536;
constexpr int maxMapSize = 65536;

/** The lines of a text that are not comments ('!' first, after blanks), with their numbers. */
class LineReader
{
public:
    // Keeps only a view: the text must outlive the reader and the lines it hands out, which point
    // into it.
    explicit LineReader(std::string_view t) : text(t) {}

    /** The next line that is not a comment, with its number; false at the end. Blank lines
        are returned too: a scale's description may be empty. */
    bool next(std::string_view& line, int& number)
    {
        // A final line break ends the last line; nothing follows it.
        while (pos < text.size())
        {
            // Without a further line break the line runs to the end of the text, and pos then
            // moves one past it, which ends the loop on the next call.
            size_t end = text.find('\n', pos);
            if (end == std::string_view::npos)
                end = text.size();
            std::string_view l = text.substr(pos, end - pos);
            pos = end + 1;
            // Comment lines are counted as well, so that the number in a message matches the one a
            // text editor shows.
            ++lineNumber;
            // Texts with CR LF line ends leave a '\r' here, which would otherwise stick to the
            // last word and make it unreadable as a number.
            if (!l.empty() && l.back() == '\r')
                l.remove_suffix(1);
            const size_t first = l.find_first_not_of(" \t");
            if (first != std::string_view::npos && l[first] == '!')
                continue;
            line = l;
            number = lineNumber;
            return true;
        }
        return false;
    }

    /** The next line that is neither a comment nor blank. */
    bool nextFilled(std::string_view& line, int& number)
    {
        while (next(line, number))
            if (line.find_first_not_of(" \t") != std::string_view::npos)
                return true;
        return false;
    }

    int lastLine() const { return lineNumber; }

private:
    std::string_view text;
    size_t pos = 0;
    int lineNumber = 0;
};

// Ends the word at a blank or a '!', so "3/2 fifth" and "3/2!fifth" both give "3/2" and the rest
// of the line is ignored. A blank line gives an empty word, which the parsers refuse.
std::string_view firstWord(std::string_view line)
{
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    line.remove_prefix(first);
    return line.substr(0, line.find_first_of(" \t!"));
}

// Cuts the word after 40 characters, so that a very long word in the text cannot swell the error
// message.
std::string quoted(std::string_view s)
{
    constexpr size_t longest = 40;
    return "\"" + std::string(s.substr(0, longest)) + (s.size() > longest ? "...\"" : "\"");
}

std::string lineMessage(int number, const std::string& what)
{
    return "line " + std::to_string(number) + ": " + what;
}

/** A whole word as a decimal integer (a sign allowed); false for anything else. */
bool parseInteger(std::string_view word, long long& value)
{
    // The empty word needs its own test: strtoll would stop where it began, which is also the end
    // of the string, and the word would pass as 0.
    if (word.empty() || word.size() > 30)
        return false;
    const std::string s(word);
    // strtoll sets errno when the value does not fit but never clears it, so an earlier error
    // would look like an overflow here.
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(s.c_str(), &end, 10);
    // The end pointer must reach the full length, which refuses trailing characters as in "12a".
    return errno == 0 && end == s.c_str() + s.size();
}

/** A whole word as a finite decimal number; false for anything else. */
bool parseNumber(std::string_view word, double& value)
{
    if (word.empty() || word.size() > 60)
        return false;
    const std::string s(word);
    // Only plain decimals: strtod would also take "inf", "nan" and hexadecimal numbers.
    if (s.find_first_not_of("+-.0123456789eE") != std::string::npos)
        return false;
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    // A number too large for a double, such as "1e999", comes back infinite and is refused here.
    return end == s.c_str() + s.size() && std::isfinite(value);
}

/** One degree of a scale: cents when the word has a '.', else a ratio "n/d" or "n". */
bool parseDegree(std::string_view word, double& cents, std::string& why)
{
    if (word.find('.') != std::string_view::npos)
    {
        if (!parseNumber(word, cents))
        {
            why = quoted(word) + " is neither cents nor a ratio";
            return false;
        }
        return true;
    }
    // Without a slash the position is npos, substr then gives the whole word, and the denominator
    // stays 1: "2" is 2/1, or 1200 cents, and "3/2" is about 701.955. With a slash but nothing
    // after it, the empty denominator is refused.
    const size_t slash = word.find('/');
    long long numerator = 0, denominator = 1;
    if (!parseInteger(word.substr(0, slash), numerator) ||
        (slash != std::string_view::npos && !parseInteger(word.substr(slash + 1), denominator)))
    {
        why = quoted(word) + " is neither cents nor a ratio";
        return false;
    }
    // The logarithm below needs a positive ratio. A ratio under 1 is accepted and gives negative
    // cents.
    if (numerator <= 0 || denominator <= 0)
    {
        why = "the ratio " + quoted(word) + " is not positive";
        return false;
    }
    cents = 1200.0 * std::log2((double)numerator / (double)denominator);
    return true;
}

/** The cents of any degree d (negative, or beyond the period, too). */
double centsOfDegree(const ScalaScale& scale, long long d)
{
    // The scale must have at least one degree, or the division is by zero; tuneKeys checks this
    // before any call.
    const long long n = (long long)scale.cents.size();
    long long periods = d / n, rest = d % n;
    // Division truncates towards zero, so a negative remainder is moved up by one period. In a
    // twelve-tone equal scale, d = -1 gives periods 0 and rest -1, corrected to -1 and 11: -1200 +
    // 1100 = -100 cents.
    if (rest < 0)
    {
        rest += n;
        --periods;
    }
    // Degree 0, the 1/1, is not stored, so degree r sits at index r - 1.
    return (double)periods * scale.cents.back() + (rest == 0 ? 0.0 : scale.cents[(size_t)rest - 1]);
}

/** The cents of key k above the 1/1 on the middle note; false for a key mapped to no degree. */
bool centsOfKey(const ScalaScale& scale, const KeyboardMapping& map, int key, double& cents)
{
    const long long offset = (long long)key - map.middleNote;
    if (map.size == 0)
    {
        cents = centsOfDegree(scale, offset);
        return true;
    }
    long long patterns = offset / map.size, index = offset % map.size;
    // The same floor correction as for degrees: with 12 keys and middle note 60, key 59 is entry
    // 11 of the pattern one below.
    if (index < 0)
    {
        index += map.size;
        --patterns;
    }
    // Relies on keys holding exactly map.size entries, as readKeyboardMapping fills it.
    const int degree = map.keys[(size_t)index];
    if (degree < 0)
        return false;
    const int octave = map.octaveDegree == 0 ? (int)scale.cents.size() : map.octaveDegree;
    // An entry's degree may lie beyond the scale's size; centsOfDegree then carries it into
    // further periods.
    cents = centsOfDegree(scale, degree) + (double)patterns * centsOfDegree(scale, octave);
    return true;
}
} // namespace

bool readScalaScale(std::string_view text, ScalaScale& scale, std::string& error)
{
    LineReader lines(text);
    std::string_view line;
    int number = 0;
    ScalaScale read;
    // Uses next() and not nextFilled(), because a blank description line is valid and must not be
    // skipped, or the count would be taken for the description.
    if (!lines.next(line, number))
    {
        error = "the scale is empty: it needs a description line and the number of degrees";
        return false;
    }
    read.description = std::string(line.substr(0, std::min<size_t>(line.size(), 200)));
    while (!read.description.empty() && (read.description.back() == ' ' || read.description.back() == '\t'))
        read.description.pop_back();

    long long count = 0;
    if (!lines.nextFilled(line, number))
    {
        error = lineMessage(lines.lastLine() + 1, "the number of degrees is missing");
        return false;
    }
    if (!parseInteger(firstWord(line), count))
    {
        error =
            lineMessage(number, "the number of degrees is missing (found " + quoted(firstWord(line)) + ")");
        return false;
    }
    if (count < 1 || count > maxDegrees)
    {
        error = lineMessage(number, "a scale has 1 to " + std::to_string(maxDegrees) + " degrees, not " +
                                        std::to_string(count));
        return false;
    }

    for (long long i = 0; i < count; ++i)
    {
        if (!lines.nextFilled(line, number))
        {
            error = lineMessage(lines.lastLine() + 1, "the scale ends after " + std::to_string(i) +
                                                          " of its " + std::to_string(count) + " degrees");
            return false;
        }
        double cents = 0.0;
        std::string why;
        if (!parseDegree(firstWord(line), cents, why))
        {
            error = lineMessage(number, why);
            return false;
        }
        // The list grows with the lines actually read, so a large count in a short text reserves
        // nothing.
        read.cents.push_back(cents);
    }
    scale = std::move(read);
    return true;
}

bool readKeyboardMapping(std::string_view text, KeyboardMapping& map, std::string& error)
{
    LineReader lines(text);
    std::string_view line;
    int number = 0;
    KeyboardMapping read;

    // One row per leading number, in the order the lines must come. The limits also guarantee that
    // the value fits the int it is stored in.
    struct Field
    {
        const char* name;
        int* value;
        long long lowest, highest;
    };
    const Field head[] = {{"the map's size", &read.size, 0, maxMapSize},
                          {"the first note", &read.firstNote, 0, 127},
                          {"the last note", &read.lastNote, 0, 127},
                          {"the middle note", &read.middleNote, 0, 127},
                          {"the reference note", &read.referenceNote, 0, 127}};
    for (const Field& field : head)
    {
        long long value = 0;
        if (!lines.nextFilled(line, number))
        {
            error = lineMessage(lines.lastLine() + 1, std::string(field.name) + " is missing");
            return false;
        }
        if (!parseInteger(firstWord(line), value) || value < field.lowest || value > field.highest)
        {
            error =
                lineMessage(number, std::string(field.name) + " must be a whole number from " +
                                        std::to_string(field.lowest) + " to " +
                                        std::to_string(field.highest) + ", not " + quoted(firstWord(line)));
            return false;
        }
        *field.value = (int)value;
    }

    if (!lines.nextFilled(line, number))
    {
        error = lineMessage(lines.lastLine() + 1, "the reference frequency is missing");
        return false;
    }
    if (!parseNumber(firstWord(line), read.referenceFrequency) || read.referenceFrequency <= 0.0)
    {
        error = lineMessage(number, "the reference frequency must be a positive number of hertz, not " +
                                        quoted(firstWord(line)));
        return false;
    }

    long long octave = 0;
    if (!lines.nextFilled(line, number))
    {
        error = lineMessage(lines.lastLine() + 1, "the octave degree is missing");
        return false;
    }
    if (!parseInteger(firstWord(line), octave) || octave < 0 || octave > maxDegrees)
    {
        error = lineMessage(number, "the octave degree must be a whole number from 0, not " +
                                        quoted(firstWord(line)));
        return false;
    }
    read.octaveDegree = (int)octave;

    for (int i = 0; i < read.size; ++i)
    {
        if (!lines.nextFilled(line, number))
        {
            error =
                lineMessage(lines.lastLine() + 1, "the map has " + std::to_string(read.size) +
                                                      " keys but its lines end after " + std::to_string(i));
            return false;
        }
        const std::string_view word = firstWord(line);
        long long degree = 0;
        if (word == "x" || word == "X")
            degree = -1;
        else if (!parseInteger(word, degree) || degree < 0 || degree > maxDegrees)
        {
            error =
                lineMessage(number, "a key's degree must be a whole number from 0 or x, not " + quoted(word));
            return false;
        }
        // One entry is added per turn, so keys ends up with read.size entries, the rule centsOfKey
        // indexes by.
        read.keys.push_back((int)degree);
    }
    map = std::move(read);
    return true;
}

bool tuneKeys(const ScalaScale& scale, const KeyboardMapping& map, KeyTuning& tuning, std::string& error)
{
    if (scale.cents.empty())
    {
        error = "the scale has no degrees";
        return false;
    }
    // With size 0 the octave degree is not used, so it is not checked. An octave degree equal to
    // the number of degrees is the period itself and passes.
    if (map.size > 0 && map.octaveDegree > (int)scale.cents.size())
    {
        error = "the keyboard map's octave degree " + std::to_string(map.octaveDegree) +
                " lies beyond the scale's " + std::to_string(scale.cents.size()) + " degrees";
        return false;
    }
    double referenceCents = 0.0;
    // The reference key need not lie between the first and last note: it sets the pitch even when
    // it does not sound itself.
    if (!centsOfKey(scale, map, map.referenceNote, referenceCents))
    {
        error = "the keyboard map's reference note " + std::to_string(map.referenceNote) + " plays no degree";
        return false;
    }
    KeyTuning result;
    for (int key = 0; key < 128; ++key)
    {
        double cents = 0.0;
        bool sounds = key >= map.firstNote && key <= map.lastNote && centsOfKey(scale, map, key, cents);
        // Both values count from the middle note, so only their difference matters. With the
        // default scale and map, key 69 is 900 cents up: 261.6256 * 2^(900 / 1200) = 440 Hz. For a
        // key already ruled out the result is discarded below.
        const double hz = map.referenceFrequency * std::exp2((cents - referenceCents) / 1200.0);
        sounds = sounds && std::isfinite(hz) && hz >= 0.001 && hz <= 1.0e6;
        result.sounds[(size_t)key] = sounds;
        result.frequency[(size_t)key] = sounds ? hz : 0.0;
    }
    tuning = result;
    return true;
}

ScalaScale twelveToneEqualScale()
{
    ScalaScale scale;
    scale.description = "12-tone equal temperament";
    // Starts at 1 because the 1/1 is implied; the twelfth value, 1200, serves as the period.
    for (int i = 1; i <= 12; ++i)
        scale.cents.push_back(100.0 * i);
    return scale;
}

//==============================================================================

KeyTuning InstanceTuning::equalTable()
{
    // The result of tuneKeys can be ignored: the scale has degrees, the default map has no
    // pattern, and every key therefore plays a degree. Being static, this can initialise the table
    // member before the object is complete.
    KeyTuning keys;
    std::string unused;
    tuneKeys(twelveToneEqualScale(), KeyboardMapping{}, keys, unused);
    return keys;
}

bool InstanceTuning::set(const std::string& newScale, const std::string& newMap, std::string& error)
{
    // These defaults stand for whichever text is empty, so a map can be used without a scale and
    // the reverse.
    ScalaScale scale = twelveToneEqualScale();
    KeyboardMapping map;
    if (!newScale.empty() && !readScalaScale(newScale, scale, error))
    {
        error = "Scale refused, " + error;
        return false;
    }
    if (!newMap.empty() && !readKeyboardMapping(newMap, map, error))
    {
        error = "Keyboard map refused, " + error;
        return false;
    }
    KeyTuning keys;
    if (!tuneKeys(scale, map, keys, error))
    {
        error = "Tuning refused: " + error;
        return false;
    }
    // Nothing can be refused from here on. setScale and setKeyboardMap pass the member text they
    // keep, so one of these two assignments may be of a string to itself, which changes nothing.
    scaleText = newScale;
    mapText = newMap;
    description = newScale.empty() ? std::string() : scale.description;
    degrees = (int)scale.cents.size();
    table = keys;
    return true;
}

// Reaches the same state as set() with two empty texts, without an error to handle.
void InstanceTuning::setEqualTemperament()
{
    scaleText.clear();
    mapText.clear();
    description.clear();
    degrees = 12;
    table = equalTable();
}

std::string InstanceTuning::name() const
{
    // The scale text is tested first because description is also empty in equal temperament; a
    // scale with a blank description and seven degrees is shown as "scale of 7 degrees".
    std::string n = scaleText.empty()     ? std::string("12-tone equal temperament")
                    : description.empty() ? "scale of " + std::to_string(degrees) + " degrees"
                                          : description;
    if (!mapText.empty())
        n += " (keyboard map)";
    return n;
}
