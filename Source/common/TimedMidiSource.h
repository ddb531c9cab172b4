// MIDI whose events know their own sample in the block about to play, such as a JACK port whose
// events carry the frame they were sent at. The processor asks the source for its events at the
// start of every block, so they are placed exactly instead of where the block happened to begin.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class TimedMidiSource
{
public:
    virtual ~TimedMidiSource() = default;

    /** Adds the events that fall in the next `numSamples` samples, each at its position in
        them; later ones wait for their block. Audio thread, at the start of every block: no
        allocation (beyond the buffer's own room), no lock, no waiting. */
    virtual void addEventsForBlock(juce::MidiBuffer& midi, int numSamples) = 0;
};
