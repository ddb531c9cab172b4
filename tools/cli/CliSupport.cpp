// Failure reports, option reading and strict number parsing for zimla-cli.
#include "CliSupport.h"

#include "presets/readAndWriteDataChunk.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace zimla_cli
{
// Uses stderr so that stdout carries nothing but results; returning the exit code lets a command
// end with "return fail(...)".
int fail(const std::string& message)
{
    std::fprintf(stderr, "zimla-cli: %s\n", message.c_str());
    return failureExit;
}

Arguments::Arguments(int argc, char** argv, int first)
{
    for (int i = first; i < argc; ++i)
        items.emplace_back(argv[i]);
}

bool Arguments::valueOf(const std::string& option, std::string& value, std::string& error)
{
    // Looks at the next argument without consuming it, so an option found there is still to be
    // read. A single dash does not count as an option: "-1" is passed on as a value, for the
    // number reader to judge.
    if (atEnd() || items[next].rfind("--", 0) == 0)
    {
        error = option + " needs a value";
        return false;
    }
    value = items[next++];
    return true;
}

namespace
{
// from_chars skips no blanks and takes no plus sign, and it accepts a minus only for signed types.
// It stops at the first character it cannot use, so "12x" is caught by end not being last; a
// number too large for T is caught by the error code.
template <typename T>
bool parseWhole(const std::string& text, T& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    return !text.empty() && error == std::errc() && end == last;
}
} // namespace

bool parseInteger(const std::string& text, long long min, long long max, long long& value)
{
    // Read into a local, so value keeps what it held when the text is refused or out of range.
    long long v = 0;
    if (!parseWhole(text, v) || v < min || v > max)
        return false;
    value = v;
    return true;
}

bool parseUnsigned64(const std::string& text, uint64_t& value)
{
    unsigned long long v = 0;
    if (!parseWhole(text, v))
        return false;
    value = v;
    return true;
}

bool parseFiniteNumber(const std::string& text, double& value)
{
    double v = 0.0;
    // from_chars reads "nan" and "inf" too; they are no number of seconds or hertz.
    if (!parseWhole(text, v) || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

juce::String textFromArgument(const std::string& bytes)
{
    return textFromChunkBytes(bytes.data(), (int)bytes.size());
}

juce::File fileFromArgument(const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(textFromArgument(path));
}

// Adds the marks and escapes nothing inside the text: fit for messages, not for building commands.
std::string quote(const std::string& text)
{
    return "\"" + text + "\"";
}
} // namespace zimla_cli
