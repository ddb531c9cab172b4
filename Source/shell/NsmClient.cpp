// The NSM client over liblo.
#include "shell/NsmClient.h"

#include <lo/lo.h>

#include <mutex>
#include <unistd.h>

namespace
{
constexpr int apiMajor = 1, apiMinor = 2;
const char* const announcePath = "/nsm/server/announce";
const char* const openPath = "/nsm/client/open";
const char* const savePath = "/nsm/client/save";
} // namespace

// Holds what belongs to liblo, so that the header needs none of its types. Either pointer may stay
// null when the constructor returns early; isConnected tests both before the client sends.
struct NsmClient::Osc
{
    explicit Osc(NsmClient& c, const juce::String& url) : client(c)
    {
        manager = lo_address_new_from_url(url.toRawUTF8());
        if (manager == nullptr)
            return;
        // A port of our own for the manager's messages, on the manager's protocol.
        thread = lo_server_thread_new_with_proto(nullptr, lo_address_get_protocol(manager), nullptr);
        if (thread == nullptr)
            return;
        // The handlers are added before the thread starts, so no message can arrive without one.
        // The order matters too: liblo tries them as added, and the catch-all after these two
        // would otherwise take their messages.
        lo_server_thread_add_method(thread, openPath, "sss", &Osc::onOpen, this);
        lo_server_thread_add_method(thread, savePath, "", &Osc::onSave, this);
        // The manager's answers to the announce and whatever else it sends: nothing to do.
        lo_server_thread_add_method(
            thread, nullptr, nullptr,
            [](const char*, const char*, lo_arg**, int, lo_message, void*) { return 0; }, nullptr);
        lo_server_thread_start(thread);
    }

    ~Osc()
    {
        if (thread != nullptr)
        {
            // Stopping waits for the thread to end, so no handler still uses this object when the
            // server and the members go.
            lo_server_thread_stop(thread);
            lo_server_thread_free(thread);
        }
        if (manager != nullptr)
            lo_address_free(manager);
    }

    lo_server server() const { return lo_server_thread_get_server(thread); }

    void reply(const char* to, bool ok, const juce::String& message)
    {
        // Sent from our port, so that the manager answers there.
        if (ok)
            lo_send_from(manager, server(), LO_TT_IMMEDIATE, "/reply", "ss", to, message.toRawUTF8());
        else
            lo_send_from(manager, server(), LO_TT_IMMEDIATE, "/error", "sis", to, -1, message.toRawUTF8());
    }

    // On liblo's thread. The first open is only stored and signalled: the message thread is then
    // blocked in waitForOpen and could not run a posted call. Each later open is posted to the
    // message thread and answered there.
    static int onOpen(const char*, const char*, lo_arg** argv, int, lo_message, void* data)
    {
        auto& self = *static_cast<Osc*>(data);
        // liblo's arguments sit in the message unaligned: a string argument is read from its
        // address, not through the union's member.
        const auto text = [argv](int i)
        { return juce::String::fromUTF8(reinterpret_cast<const char*>(argv[i])); };
        // Copied into strings of our own, because the arguments belong to the message, which liblo
        // frees after the handler.
        Session session{text(0), text(1), text(2)};
        {
            const std::lock_guard<std::mutex> lock(self.mutex);
            if (!self.firstOpen)
            {
                self.firstOpen = session;
                self.opened.signal();
                return 0;
            }
        }
        juce::MessageManager::callAsync(
            [safe = self.alive, &self, session]
            {
                // The flag is shared and outlives this object, while `self` may refer to a
                // destroyed one, so the flag is tested before `self` is touched.
                if (!*safe)
                    return;
                juce::String message = "Opened";
                const bool ok = self.client.open && self.client.open(session, message);
                self.reply(openPath, ok, ok ? message : (message.isEmpty() ? "Cannot open" : message));
            });
        return 0;
    }

    static int onSave(const char*, const char*, lo_arg**, int, lo_message, void* data)
    {
        auto& self = *static_cast<Osc*>(data);
        juce::MessageManager::callAsync(
            [safe = self.alive, &self]
            {
                if (!*safe)
                    return;
                juce::String message = "Saved";
                const bool ok = self.client.save && self.client.save(message);
                self.reply(savePath, ok, message);
            });
        return 0;
    }

    NsmClient& client;
    lo_address manager = nullptr;
    lo_server_thread thread = nullptr;
    // Guards firstOpen, which liblo's thread writes and the message thread reads.
    std::mutex mutex;
    // Never cleared: once it is set, onOpen takes the posted route.
    std::optional<Session> firstOpen;
    // Resets itself when a wait succeeds, so one signal releases one waitForOpen.
    juce::WaitableEvent opened;
    /** False once the client goes: calls already posted to the message thread then do nothing. */
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

NsmClient::NsmClient(const juce::String& url) : osc(std::make_unique<Osc>(*this, url)) {}

// The flag falls before the members are destroyed, since posted calls may still hold a reference
// to `osc`'s object.
NsmClient::~NsmClient()
{
    *osc->alive = false;
}

bool NsmClient::isConnected() const
{
    return osc->manager != nullptr && osc->thread != nullptr;
}

void NsmClient::announce(const juce::String& name, const juce::String& capabilities,
                         const juce::String& executable)
{
    if (!isConnected())
        return;
    lo_send_from(osc->manager, osc->server(), LO_TT_IMMEDIATE, announcePath, "sssiii", name.toRawUTF8(),
                 capabilities.toRawUTF8(), executable.toRawUTF8(), apiMajor, apiMinor, (int)getpid());
}

std::optional<NsmClient::Session> NsmClient::waitForOpen(int ms)
{
    if (!isConnected() || !osc->opened.wait((double)ms))
        return std::nullopt;
    const std::lock_guard<std::mutex> lock(osc->mutex);
    return osc->firstOpen;
}

// Answers the open that waitForOpen returned, which onOpen left without a reply.
void NsmClient::replyToOpen(bool ok, const juce::String& message)
{
    if (isConnected())
        osc->reply(openPath, ok, message);
}

void NsmClient::setDirty(bool dirty)
{
    // dirtyTold is empty at first and equals neither value, so the first call sends even for
    // false. After that, true, true, false sends two messages, not three.
    if (!isConnected() || dirtyTold == dirty)
        return;
    dirtyTold = dirty;
    lo_send_from(osc->manager, osc->server(), LO_TT_IMMEDIATE,
                 dirty ? "/nsm/client/is_dirty" : "/nsm/client/is_clean", "");
}
