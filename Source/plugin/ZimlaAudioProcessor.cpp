// The JUCE face of the engine: buses, transport, host parameter objects and state.
#include "plugin/ZimlaAudioProcessor.h"

#include "plugin/EngineAccess.h"
#include "plugin/ZimlaHostParameter.h"

// Bridges JUCE and one engine object, `sound`, in both directions. Host calls arrive at the
// juce::AudioProcessor overrides and go on to `sound`, while the engine's reports arrive at the
// EngineHost overrides and go on to the JUCE base class. A host's parameter change passes through
// a ZimlaHostParameter object, which calls back into this processor's indexed calls. The
// constructor registers those objects before it gives the engine a host, and the destructor takes
// the host away first.
ZimlaAudioProcessor::ZimlaAudioProcessor()
    // An instrument without an audio input: a host that finds one takes the plug-in for an
    // effect. The output is stereo, its right channel a copy of the left.
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    // addParameter takes ownership and numbers the objects in the order added, so JUCE's index
    // equals the engine's. Each object reads its name and default back through this processor,
    // which works here because `sound` is already constructed.
    for (int i = 0; i < ZimlaEngine::numParameters; ++i)
        addParameter(new ZimlaHostParameter(*this, i));
    sound.setHost(this);
}

ZimlaAudioProcessor::~ZimlaAudioProcessor()
{
    // Runs while `sound` still exists, before the members and the JUCE base are destroyed.
    sound.setHost(nullptr);
}

void ZimlaAudioProcessor::prepareToPlay(double sampleRate, int blockLength)
{
    sound.prepareToPlay(sampleRate, blockLength);
}

void ZimlaAudioProcessor::releaseResources()
{
    sound.releaseResources();
}

void ZimlaAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Tempo or time signature that the host does not report keeps HostTransport's initial value; a
    // missing ppq position becomes 0.0.
    HostTransport transport;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
        {
            if (const auto bpm = position->getBpm())
                transport.bpm = *bpm;
            if (const auto metre = position->getTimeSignature())
            {
                transport.numerator = metre->numerator;
                transport.denominator = metre->denominator;
            }
            transport.ppq = position->getPpqPosition().orFallback(0.0);
            transport.playing = position->getIsPlaying();
        }
    sound.processBlock(buffer, midi, transport);
}

bool ZimlaAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo() &&
           layouts.getMainInputChannelSet().isDisabled();
}

juce::AudioProcessorEditor* ZimlaAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor(*this);
}

void ZimlaAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    sound.getStateInformation(destData);
}

void ZimlaAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    sound.setStateInformation(data, sizeInBytes);
}

void ZimlaAudioProcessor::setParameterNotifyingHost(int index, float value)
{
    // The qualified name matters: unqualified, the call would find this method again and recurse
    // without end. setLatencySamples is qualified for the same reason.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
    juce::AudioProcessor::setParameterNotifyingHost(index, value);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

void ZimlaAudioProcessor::notifyHostOfParameter(int index, float value)
{
    // Only tells the listeners; unlike setParameterNotifyingHost it does not set the value.
    sendParamChangeMessageToListeners(index, value);
}

void ZimlaAudioProcessor::currentProgramChanged()
{
    updateHostDisplay(ChangeDetails().withProgramChanged(true));
}

void ZimlaAudioProcessor::setLatencySamples(int samples)
{
    juce::AudioProcessor::setLatencySamples(samples);
}

void ZimlaAudioProcessor::captureParameterDefaults()
{
    for (auto* parameter : getParameters())
        if (auto* hostParameter = dynamic_cast<ZimlaHostParameter*>(parameter))
            hostParameter->captureDefault();
}

ZimlaEngine& engineOf(juce::AudioProcessor& processor)
{
    // Callers must pass a ZimlaAudioProcessor or a class derived from it. The assertion works in
    // debug builds only, and the static_cast checks nothing.
    jassert(dynamic_cast<ZimlaAudioProcessor*>(&processor) != nullptr);
    return static_cast<ZimlaAudioProcessor&>(processor).engine();
}

std::unique_ptr<juce::AudioProcessor> createZimlaProcessor()
{
    return std::make_unique<ZimlaAudioProcessor>();
}
