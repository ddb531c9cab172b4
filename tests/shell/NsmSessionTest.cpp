// The application in a session manager's session (NSM over OSC). A small OSC server in the test
// plays the manager: it answers the announce with an open of a folder, asks for a save, and
// records what the application tells it.
#include "ShellTestSupport.h"

#include <lo/lo.h>

#include <cstdint>
#include <cstring>
#include <mutex>

using namespace shell_test;

namespace
{
struct Received
{
    juce::String path;
    juce::StringArray arguments;
};

class FakeSessionManager
{
public:
    explicit FakeSessionManager(const juce::File& sessionPath) : path(sessionPath.getFullPathName())
    {
        thread = lo_server_thread_new(nullptr, nullptr);
        lo_server_thread_add_method(thread, nullptr, nullptr, &FakeSessionManager::onMessage, this);
        lo_server_thread_start(thread);
    }
    ~FakeSessionManager()
    {
        lo_server_thread_stop(thread);
        lo_server_thread_free(thread);
        if (client != nullptr)
            lo_address_free(client);
    }

    juce::String url() const
    {
        char* text = lo_server_thread_get_url(thread);
        const juce::String url(text);
        std::free(text);
        return url;
    }

    /** Sends a message without arguments to the application. */
    void send(const char* message)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        lo_send_from(client, lo_server_thread_get_server(thread), LO_TT_IMMEDIATE, message, "");
    }

    /** Runs the event loop until a message of that path (and first argument) has come. */
    std::optional<Received> waitFor(const juce::String& messagePath, const juce::String& first = {})
    {
        std::optional<Received> found;
        runMessagesUntil(
            [&]
            {
                const std::lock_guard<std::mutex> lock(mutex);
                for (const auto& r : received)
                    if (r.path == messagePath && (first.isEmpty() || r.arguments[0] == first))
                        found = r;
                return found.has_value();
            });
        return found;
    }
    int count(const juce::String& messagePath)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return (int)std::count_if(received.begin(), received.end(),
                                  [&](const Received& r) { return r.path == messagePath; });
    }

private:
    /** An int argument, which liblo leaves unaligned in the message. */
    static int32_t intArgument(const lo_arg* argument)
    {
        int32_t value = 0;
        std::memcpy(&value, argument, sizeof value);
        return value;
    }

    static int onMessage(const char* messagePath, const char* types, lo_arg** argv, int argc,
                         lo_message message, void* data)
    {
        auto& self = *static_cast<FakeSessionManager*>(data);
        const std::lock_guard<std::mutex> lock(self.mutex);
        Received r{messagePath, {}};
        for (int i = 0; i < argc; ++i)
            r.arguments.add(types[i] == 's'   ? juce::String::fromUTF8(reinterpret_cast<const char*>(argv[i]))
                            : types[i] == 'i' ? juce::String(intArgument(argv[i]))
                                              : juce::String("?"));
        self.received.push_back(r);
        if (r.path == "/nsm/server/announce")
        {
            char* from = lo_address_get_url(lo_message_get_source(message));
            self.client = lo_address_new_from_url(from);
            std::free(from);
            const auto server = lo_server_thread_get_server(self.thread);
            lo_send_from(self.client, server, LO_TT_IMMEDIATE, "/reply", "ssss", "/nsm/server/announce",
                         "Welcome", "Fake session manager", ":server-control:");
            lo_send_from(self.client, server, LO_TT_IMMEDIATE, "/nsm/client/open", "sss",
                         self.path.toRawUTF8(), "Zimla", "nZIMLA");
        }
        return 0;
    }

    juce::String path;
    lo_server_thread thread = nullptr;
    lo_address client = nullptr;
    std::mutex mutex;
    std::vector<Received> received;
};

/** NSM_URL set while it lives. */
struct SessionUrl
{
    explicit SessionUrl(const juce::String& url) { setenv("NSM_URL", url.toRawUTF8(), 1); }
    ~SessionUrl() { unsetenv("NSM_URL"); }
};
} // namespace

TEST(NsmSession, AnnouncesOpensSavesIntoTheFolderAndReloadsTheSameSound)
{
    TemporaryHome home;
    const auto session = home.folder.getChildFile("sessions/Gig/Zimla.nZIMLA");
    juce::MemoryBlock savedSound;
    {
        FakeSessionManager manager(session);
        const SessionUrl url(manager.url());
        TestApplication app;
        app.initialise({});

        const auto announce = manager.waitFor("/nsm/server/announce");
        ASSERT_TRUE(announce.has_value());
        EXPECT_EQ(announce->arguments[0], "Zimla");
        EXPECT_EQ(announce->arguments[1], ":dirty:");
        EXPECT_EQ(announce->arguments.size(), 6);
        EXPECT_EQ(announce->arguments[5], juce::String((int)getpid()));
        ASSERT_TRUE(manager.waitFor("/reply", "/nsm/client/open").has_value());
        EXPECT_TRUE(session.isDirectory());
        // The settings are the session's, not the user's.
        EXPECT_EQ(app.appProperties->getUserSettings()->getFile().getParentDirectory(), session);

        // An edit makes the session dirty; a save writes the sound and the settings into the
        // folder, and the session is clean again.
        app.sound().loadPreset({true, factoryIndex("Sin Wave")});
        app.sound().setSlider(0, 0.37f);
        ASSERT_TRUE(manager.waitFor("/nsm/client/is_dirty").has_value());
        manager.send("/nsm/client/save");
        const auto saved = manager.waitFor("/reply", "/nsm/client/save");
        ASSERT_TRUE(saved.has_value());
        ASSERT_TRUE(manager.waitFor("/nsm/client/is_clean").has_value());
        EXPECT_TRUE(session.getChildFile("Zimla sound.zmv").existsAsFile());
        EXPECT_TRUE(session.getChildFile("Zimla.settings").existsAsFile());
        EXPECT_EQ(manager.count("/error"), 0);
        savedSound = app.sound().snapshot(true, true);

        // Edits after the save are the session manager's to keep or not: a quit keeps nothing
        // beside the session, and asks nothing.
        app.sound().setSlider(0, 0.9f);
        EXPECT_FALSE(app.quitNeedsAnAnswerFirst());
        const auto recovery = app.recoveryFile();
        app.keepUnsavedWork();
        app.shutdown();
        EXPECT_FALSE(recovery.existsAsFile());
    }
    // Nothing was written where the application keeps its settings outside a session.
    EXPECT_FALSE(home.settingsFile().existsAsFile());

    // The session opened again: the sound as saved.
    FakeSessionManager manager(session);
    const SessionUrl url(manager.url());
    TestApplication again;
    again.initialise({});
    ASSERT_TRUE(manager.waitFor("/reply", "/nsm/client/open").has_value());
    EXPECT_EQ(again.sound().identity().name, "Sin Wave");
    EXPECT_EQ(again.sound().snapshot(true, true), savedSound);
    again.shutdown();
}
