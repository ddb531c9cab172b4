// The JACK MIDI input port: libjack's functions looked up at run time, the process callback
// that only queues, and the thread that delivers.
#include "shell/JackMidiInput.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <dlfcn.h>

namespace
{
// The few libjack functions the port needs, looked up once; all null when there is no libjack.
struct JackLibrary
{
    decltype(&::jack_client_open) clientOpen = nullptr;
    decltype(&::jack_client_close) clientClose = nullptr;
    decltype(&::jack_get_client_name) clientName = nullptr;
    decltype(&::jack_port_register) portRegister = nullptr;
    decltype(&::jack_port_name) portName = nullptr;
    decltype(&::jack_set_process_callback) setProcessCallback = nullptr;
    decltype(&::jack_activate) activate = nullptr;
    decltype(&::jack_deactivate) deactivate = nullptr;
    decltype(&::jack_port_get_buffer) portGetBuffer = nullptr;
    decltype(&::jack_midi_get_event_count) midiEventCount = nullptr;
    decltype(&::jack_midi_event_get) midiEventGet = nullptr;

    bool loaded() const { return midiEventGet != nullptr; }

    static const JackLibrary& get()
    {
        static const JackLibrary library;
        return library;
    }

private:
    JackLibrary()
    {
        void* handle = dlopen("libjack.so.0", RTLD_LAZY);
        if (handle == nullptr)
            handle = dlopen("libjack.so", RTLD_LAZY);
        if (handle == nullptr)
            return;
        const auto find = [handle](auto& function, const char* name)
        { function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name)); };
        find(clientOpen, "jack_client_open");
        find(clientClose, "jack_client_close");
        find(clientName, "jack_get_client_name");
        find(portRegister, "jack_port_register");
        find(portName, "jack_port_name");
        find(setProcessCallback, "jack_set_process_callback");
        find(activate, "jack_activate");
        find(deactivate, "jack_deactivate");
        find(portGetBuffer, "jack_port_get_buffer");
        find(midiEventCount, "jack_midi_get_event_count");
        // Last: loaded() is true only when every function before it was found too.
        if (clientOpen && clientClose && clientName && portRegister && portName && setProcessCallback &&
            activate && deactivate && portGetBuffer && midiEventCount)
            find(midiEventGet, "jack_midi_event_get");
    }
};

jack_client_t* asClient(void* c)
{
    return static_cast<jack_client_t*>(c);
}
jack_port_t* asPort(void* p)
{
    return static_cast<jack_port_t*>(p);
}
} // namespace

JackMidiInput::JackMidiInput() : juce::Thread("JACK MIDI in") {}

JackMidiInput::~JackMidiInput()
{
    close();
}

bool JackMidiInput::open(const juce::String& applicationName, juce::MidiInputCallback& r)
{
    close();
    const auto& jack = JackLibrary::get();
    if (!jack.loaded())
        return false;

    jack_status_t status{};
    auto* c = jack.clientOpen((applicationName + "-MIDI").toRawUTF8(), JackNoStartServer, &status);
    if (c == nullptr)
        return false;
    auto* p = jack.portRegister(c, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (p == nullptr || jack.setProcessCallback(c, processCallback, this) != 0)
    {
        jack.clientClose(c);
        return false;
    }
    client = c;
    port = p;
    receiver = &r;
    fifo.reset();
    startThread();
    if (jack.activate(c) != 0)
    {
        close();
        return false;
    }
    return true;
}

void JackMidiInput::close()
{
    if (client == nullptr)
        return;
    const auto& jack = JackLibrary::get();
    jack.deactivate(asClient(client)); // the process callback has returned for good
    jack.clientClose(asClient(client));
    client = nullptr;
    port = nullptr;
    stopThread(1000);
    receiver = nullptr;
}

juce::String JackMidiInput::portName() const
{
    if (port == nullptr)
        return {};
    return juce::String::fromUTF8(JackLibrary::get().portName(asPort(port)));
}

int JackMidiInput::processCallback(std::uint32_t frames, void* self)
{
    static_cast<JackMidiInput*>(self)->process(frames);
    return 0;
}

void JackMidiInput::process(std::uint32_t frames)
{
    const auto& jack = JackLibrary::get();
    void* buffer = jack.portGetBuffer(asPort(port), frames);
    const std::uint32_t count = jack.midiEventCount(buffer);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        jack_midi_event_t event;
        // System exclusive messages are of no use to the synthesizer: only short messages pass.
        if (jack.midiEventGet(&event, buffer, i) != 0 || event.size == 0 || event.size > 3)
            continue;
        const auto scope = fifo.write(1);
        if (scope.blockSize1 == 0)
            return; // full: the deliverer is far behind, later messages are dropped
        auto& m = queue[(size_t)scope.startIndex1];
        std::copy(event.buffer, event.buffer + event.size, m.bytes);
        m.size = (std::uint8_t)event.size;
    }
}

void JackMidiInput::run()
{
    while (!threadShouldExit())
    {
        while (fifo.getNumReady() > 0)
        {
            ShortMessage m{};
            {
                const auto scope = fifo.read(1);
                m = queue[(size_t)scope.startIndex1];
            }
            const juce::MidiMessage message(m.bytes, (int)m.size,
                                            juce::Time::getMillisecondCounterHiRes() * 0.001);
            receiver->handleIncomingMidiMessage(nullptr, message);
        }
        wait(1);
    }
}
