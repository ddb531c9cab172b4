// What zimla-cli's commands share: reporting a failure, reading options and strict numbers,
// and naming files relative to the working directory.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zimla_cli
{
/** Exit code of a command that could not do its job: bad arguments, missing files, I/O. */
inline constexpr int failureExit = 2;

/** Prints "zimla-cli: message" as one line on stderr and returns failureExit. */
int fail(const std::string& message);

/** The command's arguments (after the command name), read front to back. */
class Arguments
{
public:
    Arguments(int argc, char** argv, int first);

    bool atEnd() const { return next >= items.size(); }
    /** The next argument; call only when !atEnd(). */
    const std::string& take() { return items[next++]; }
    /** The value that follows `option`. False, with `error` set, when there is none: an
        argument that starts with "--" is the next option, not a value. */
    bool valueOf(const std::string& option, std::string& value, std::string& error);

private:
    std::vector<std::string> items;
    size_t next = 0;
};

// Strict number readers: the whole text must be the number, with no blanks, signs where
// none belong, trailing characters, NaN or infinities; false otherwise.
bool parseInteger(const std::string& text, long long min, long long max, long long& value);
bool parseUnsigned64(const std::string& text, uint64_t& value);
bool parseFiniteNumber(const std::string& text, double& value);

/** An argument's bytes as text. The shell passes whatever bytes it was given: a byte that is
    not part of a well-formed UTF-8 sequence becomes U+FFFD, as in a preset's texts. */
juce::String textFromArgument(const std::string& bytes);

/** `path` taken relative to the working directory when it is not absolute. */
juce::File fileFromArgument(const std::string& path);

/** Quotes a user's text in a message. */
std::string quote(const std::string& text);
} // namespace zimla_cli
