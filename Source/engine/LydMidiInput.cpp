// Base record filling of the note interface.
#include "engine/LydMidiInput.h"

#include <algorithm>

void LydMidiInput::setVoiceState(voiceState& r, int note, int velocity, int position, int octaveShift)
{
    r.note = note;
    r.frequency = 0.0;
    r.keyTrack = std::clamp(note - (12 * octaveShift + 21), 0, 87) / 88.0;
    r.velocity = velocity / 127.0;
    r.position = position;
    r.state = 1;
    r.pending = true;
    r.retriggered = false;
    r.handOver = false;
}
