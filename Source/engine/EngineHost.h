// What the engine and the plug-in face around it tell each other besides the audio: the
// host's transport for a block, and what the host must hear of (parameters, programs, latency).
#pragma once

/** What the engine tells the plug-in face around it (ZimlaAudioProcessor): the host must hear of
    parameter changes and latency. Without one (tools, tests) nobody is told. Message thread. */
class EngineHost
{
public:
    virtual ~EngineHost() = default;
    /** Sets parameter `index` through the host's parameter object, which tells the host and
        then calls setParameter. */
    virtual void setParameterNotifyingHost(int index, float value) = 0;
    /** Tells the host that the current program changed (a factory sound was loaded). */
    virtual void currentProgramChanged() = 0;
    /** Tells the host that parameter `index` now holds `value` (already set). */
    virtual void notifyHostOfParameter(int index, float value) = 0;
    virtual void setLatencySamples(int samples) = 0;
    /** The parameters' current values become the defaults a host resets them to. */
    virtual void captureParameterDefaults() = 0;
};

/** The host's transport for one block: tempo, metre, position in quarter notes, and whether it
    plays (the bar phase and the transport's reset messages follow it). */
struct HostTransport
{
    double bpm = 120.0, numerator = 4.0, denominator = 4.0, ppq = 0.0;
    bool playing = false;
};
