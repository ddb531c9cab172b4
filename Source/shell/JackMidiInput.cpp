// The JACK MIDI input port: libjack's functions looked up at run time, the process callback that
// stamps and queues, and the audio thread's side that places the queued events in its block.
#include "shell/JackMidiInput.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <dlfcn.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace
{
// The few libjack functions the port needs, looked up once; all null when there is no libjack.
struct JackLibrary
{
    decltype(&::jack_client_open) clientOpen = nullptr;
    decltype(&::jack_client_close) clientClose = nullptr;
    decltype(&::jack_port_register) portRegister = nullptr;
    decltype(&::jack_port_name) portName = nullptr;
    decltype(&::jack_set_process_callback) setProcessCallback = nullptr;
    decltype(&::jack_activate) activate = nullptr;
    decltype(&::jack_deactivate) deactivate = nullptr;
    decltype(&::jack_port_get_buffer) portGetBuffer = nullptr;
    decltype(&::jack_last_frame_time) lastFrameTime = nullptr;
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
        find(portRegister, "jack_port_register");
        find(portName, "jack_port_name");
        find(setProcessCallback, "jack_set_process_callback");
        find(activate, "jack_activate");
        find(deactivate, "jack_deactivate");
        find(portGetBuffer, "jack_port_get_buffer");
        find(lastFrameTime, "jack_last_frame_time");
        find(midiEventCount, "jack_midi_get_event_count");
        // Last: loaded() is true only when every function before it was found too.
        if (clientOpen && clientClose && portRegister && portName && setProcessCallback && activate &&
            deactivate && portGetBuffer && lastFrameTime && midiEventCount)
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

bool isNoteOnOrOff(const std::uint8_t* bytes, int size)
{
    const int status = bytes[0] & 0xF0;
    return size == 3 && (status == 0x80 || status == 0x90);
}
} // namespace

JackMidiInput::~JackMidiInput()
{
    close();
}

bool JackMidiInput::open(const juce::String& applicationName, bool toChannelOne)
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
    channelOne = toChannelOne;
    fifo.reset();
    showFifo.reset();
    signal = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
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
    if (signal >= 0)
        ::close(signal);
    signal = -1;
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
    const std::uint32_t cycleStart = jack.lastFrameTime(asClient(client));
    void* buffer = jack.portGetBuffer(asPort(port), frames);
    const std::uint32_t count = jack.midiEventCount(buffer);
    bool notesToShow = false;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        jack_midi_event_t event;
        // System exclusive messages are of no use to the synthesizer: only short messages pass.
        if (jack.midiEventGet(&event, buffer, i) != 0 || event.size == 0 || event.size > 3)
            continue;
        TimedMessage m{cycleStart + event.time, {}, (std::uint8_t)event.size};
        std::copy(event.buffer, event.buffer + event.size, m.bytes);
        if (channelOne && m.bytes[0] >= 0x80 && m.bytes[0] < 0xF0)
            m.bytes[0] &= 0xF0; // keeps the upper four bits of the status byte

        const auto scope = fifo.write(1);
        if (scope.blockSize1 == 0)
            break; // full: the audio callback has not run for a long time, later messages are dropped
        queue[(size_t)scope.startIndex1] = m;

        // The keyboard on screen only shows the notes; missing room there loses no sound.
        if (isNoteOnOrOff(m.bytes, m.size))
            if (const auto show = showFifo.write(1); show.blockSize1 > 0)
            {
                showQueue[(size_t)show.startIndex1] = m;
                notesToShow = true;
            }
    }
    // One wake-up of the message thread per cycle that brought notes: a counter in the kernel,
    // no lock and no allocation here.
    if (notesToShow && signal >= 0)
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(signal, &one, sizeof one);
    }
}

bool JackMidiInput::takeNoteToShow(juce::MidiMessage& message)
{
    if (signal >= 0)
    {
        std::uint64_t pending = 0;
        [[maybe_unused]] const auto read = ::read(signal, &pending, sizeof pending);
    }
    const auto scope = showFifo.read(1);
    if (scope.blockSize1 == 0)
        return false;
    const auto& m = showQueue[(size_t)scope.startIndex1];
    message = juce::MidiMessage(m.bytes, (int)m.size, juce::Time::getMillisecondCounterHiRes() * 0.001);
    return true;
}

int JackMidiInput::positionInBlock(std::uint32_t eventFrame, std::uint32_t blockStart, int numSamples)
{
    // One period after its frame, the difference taken across the counter's wrap. One to two
    // periods ahead, it is the next block's. An event that waited while no block played (the
    // audio client held up) goes to the block's start, never dropped, so that no note-off is
    // lost; one further ahead than the next block could only come from a clock gone wrong, and
    // plays now rather than hold up the queue.
    const auto position = static_cast<std::int32_t>(eventFrame + (std::uint32_t)numSamples - blockStart);
    if (position >= numSamples && position < 2 * numSamples)
        return -1;
    return std::clamp(position, 0, numSamples - 1);
}

void JackMidiInput::addEventsForBlock(juce::MidiBuffer& midi, int numSamples)
{
    if (client == nullptr || numSamples <= 0)
        return;
    // This callback belongs to the audio client, in the same server cycle as the port's own:
    // the cycle's first frame is the same for both.
    const std::uint32_t blockStart = JackLibrary::get().lastFrameTime(asClient(client));
    for (;;)
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToRead(1, start1, size1, start2, size2);
        if (size1 == 0)
            return;
        const auto& m = queue[(size_t)start1];
        const int position = positionInBlock(m.frame, blockStart, numSamples);
        if (position < 0)
            return; // and so is every event after it
        midi.addEvent(m.bytes, (int)m.size, position);
        fifo.finishedRead(1);
    }
}
