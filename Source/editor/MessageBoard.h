// What the message line has to say: each message lives its own ten seconds from when it was
// posted, whatever others come and go meanwhile. A message comes from a source (a formula
// field, or the editor itself for "Saving done" and the like); a source's new message replaces
// its old one, and a source whose trouble is over takes its message down at once. The line
// shows the newest message still up, and the preset's help line when none is.
#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <optional>
#include <vector>

class MessageBoard
{
public:
    static constexpr juce::int64 lifetimeMilliseconds = 10000;

    /** `now` and every other time are milliseconds of one clock of the owner's choosing. */
    void post(const juce::String& source, const juce::String& text, juce::int64 now)
    {
        takeDown(source);
        messages.push_back({source, text, now + lifetimeMilliseconds});
    }

    void takeDown(const juce::String& source)
    {
        messages.erase(std::remove_if(messages.begin(), messages.end(),
                                      [&](const Message& m) { return m.source == source; }),
                       messages.end());
    }

    /** Takes down the messages whose time is over. */
    void expire(juce::int64 now)
    {
        messages.erase(std::remove_if(messages.begin(), messages.end(),
                                      [now](const Message& m) { return m.ends <= now; }),
                       messages.end());
    }

    /** The newest message up, if any. */
    std::optional<juce::String> current() const
    {
        if (messages.empty())
            return std::nullopt;
        return messages.back().text;
    }

    /** When the next message's time is over, or nothing when none is up. */
    std::optional<juce::int64> nextEnd() const
    {
        if (messages.empty())
            return std::nullopt;
        juce::int64 soonest = messages.front().ends;
        for (const auto& m : messages)
            soonest = std::min(soonest, m.ends);
        return soonest;
    }

    bool isEmpty() const { return messages.empty(); }
    void clear() { messages.clear(); }

private:
    struct Message
    {
        juce::String source, text;
        juce::int64 ends;
    };
    std::vector<Message> messages; // oldest first
};
