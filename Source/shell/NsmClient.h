// The application's side of a session manager that speaks the NSM protocol (OSC over UDP):
// announce, open a session's folder, save into it, tell whether there are unsaved changes.
// The manager ends the application with SIGTERM, which the application already answers.
//
// OSC arrives on a thread of liblo's; what the application must do (save, open another
// session) runs on the message thread, and the reply goes back from there.
#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <optional>

class NsmClient
{
public:
    struct Session
    {
        juce::String path, displayName, clientId;
    };

    /** Talks to the manager at `url` (the NSM_URL a manager gives the programs it starts). */
    explicit NsmClient(const juce::String& url);
    ~NsmClient();

    /** The URL was understood and a port of our own is open. */
    bool isConnected() const;
    /** Says who we are: `name` as the session lists it, and what we can do (":dirty:"). */
    void announce(const juce::String& name, const juce::String& capabilities, const juce::String& executable);
    /** Waits up to `ms` for the manager's first open; the folder to use, or nothing. Message
        thread, at start-up. The open's answer is replyToOpen's. */
    std::optional<Session> waitForOpen(int ms);
    void replyToOpen(bool ok, const juce::String& message);
    /** Saves on the manager's request, on the message thread: true, or false with why. */
    std::function<bool(juce::String& message)> save;
    /** Another session opened while running (a manager switching sessions): true, or false with why. */
    std::function<bool(const Session& session, juce::String& message)> open;
    /** Tells the manager of unsaved changes, or of none, when that changed. */
    void setDirty(bool dirty);

private:
    struct Osc;
    std::unique_ptr<Osc> osc;
    std::optional<bool> dirtyTold;
};
