// The scope's tap and the formula health guard, as the renderer meets them: which voice the
// probe follows, the copy of the probed signal at the end of each segment, and the check of a
// voice's output for non-numbers with the silencing of a voice that produced one.
// Runs on the audio thread, or for a voice's segment on that voice's thread.
#include "common/RangeChecks.h"
#include "common/VectorClones.h"
#include "engine/ZimlaEngine.h"

#include <cmath>
#include <limits>

/** A note-on was just inserted: the probe follows the voice that took it. */
void ZimlaEngine::followStartedNote(int note, int position)
{
    // The voice that took the note is the one whose newest event starts it.
    for (int v = 0; v < voiceCount; ++v)
    {
        const auto& events = voices.pendingEvents[v];
        if (events.empty())
            continue;
        const voiceState& e = events.back();
        if (e.state == voiceHeld && !e.legatoUpdate && e.note == note && e.position == position)
        {
            probe.noteStarted(v, note);
            return;
        }
    }
}

/** A probe opened while notes sound, or whose voice fell silent, follows the sounding
    voice started last. */
void ZimlaEngine::aimProbe()
{
    const int current = probe.voice();
    if (current >= 0 &&
        (voices.voiceStates[current].state != voiceIdle || !voices.pendingEvents[current].empty()))
        return;
    // The voice started last is the one whose note time is the shortest.
    const int last = std::max(0, lastWrittenSample);
    int chosen = -1;
    for (int v = 0; v < voiceCount; ++v)
        if (voices.voiceStates[v].state != voiceIdle &&
            (chosen < 0 || noteTime[v][(size_t)last] < noteTime[chosen][(size_t)last]))
            chosen = v;
    if (chosen >= 0)
        probe.noteStarted(chosen, voices.voiceStates[chosen].note);
}

/** The first slot, in the order the voice computes them, holding a non-number over the
    segment; none when all are finite. */
std::optional<FormulaSlot> ZimlaEngine::firstNonFiniteSlot(int v, int from, int to)
{
    auto holdsNonNumber = [](const double* b, int a, int e)
    {
        for (int i = a; i < e; ++i)
            if (!std::isfinite(b[i]))
                return true;
        return false;
    };
    const SoundProgram& sound = *program;
    for (int o = 0; o < sound.orderCount(); ++o)
    {
        const int s = sound.orderAt(o);
        const int k = s % numSlots;
        const bool isY = s >= numSlots;
        const CFormulEdit* slot = isY ? sound.y(k) : sound.vco(k);
        if (slot == nullptr || !slot->anal || slot->anal->nodes == nullptr)
            continue;
        // A VCO's own value is its frequency; its phase wraps whatever it is.
        const double* b = isY ? yOutput(sound, k, v) : slot->anal->root()->outputs[v];
        if (b != nullptr && holdsNonNumber(b, from, slot->allSameTime ? from + 1 : to))
            return FormulaSlot{isY ? FormulaSlot::y : FormulaSlot::vco, k + 1};
    }
    auto check = [&](const CFormulEdit* slot, FormulaSlot::Kind kind) -> std::optional<FormulaSlot>
    {
        if (slot != nullptr && slot->anal && slot->anal->nodes != nullptr &&
            holdsNonNumber(slot->anal->root()->outputs[v], from, to))
            return FormulaSlot{kind, 0};
        return std::nullopt;
    };
    if (auto found = check(sound.waveform(), FormulaSlot::waveform))
        return found;
    if (filterType != filterOff) // computed only while the filter is on
    {
        if (auto found = check(sound.frequency(), FormulaSlot::frequency))
            return found;
        if (auto found = check(sound.resonance(), FormulaSlot::resonance))
            return found;
    }
    return std::nullopt;
}

/** End of a voice's segment: silences a voice whose output went non-finite, then copies
    the probed signal. `wave` is the waveform as the filter took it. */
ZIMLA_VECTOR_CLONES
void ZimlaEngine::guardAndProbeSegment(int v, int from, int to, const double* wave)
{
    double* out = voiceOutput[v].data();
    int fadeFrom = from;
    bool fading = guard.fading(v);
    if (!fading)
    {
        // Whether any sample is a non-number or infinite: one pass without a branch, which
        // vectorises, where a running sum would wait for each addition in turn.
        if (anyInRange(from, to,
                       [out](int i) { return !(std::abs(out[i]) <= std::numeric_limits<double>::max()); }))
        {
            int first = from;
            while (std::isfinite(out[first]))
                ++first;
            GuardTrip report;
            report.slot = firstNonFiniteSlot(v, from, to);
            report.voice = v;
            report.note = voices.voiceStates[v].note;
            guard.trip(v, report, first > from ? out[first - 1] : previousSample(out, from));
            // The voice is let go: its note-off finds it released and allocation may take it.
            voices.releaseNow(v);
            fading = true;
            fadeFrom = first;
        }
    }
    if (fading)
    {
        if (guard.fade(v, out, fadeFrom, to) && voices.voiceStates[v].state == voiceReleased)
        {
            voices.voiceStates[v].state = voiceIdle; // nothing is left to hear
            voiceGain[v] = 1.0;
        }
        // The filter's histories may hold the non-number: the next segment starts them afresh.
        voices.requests.clearFilterHistory[v] = true;
    }

    if (!probe.capturing() || v != probe.voice())
        return;
    const SoundProgram& sound = *program;
    const ProbePoint point = probe.blockPoint();
    const int k = point.number - 1;
    const double* signal = nullptr;
    double scale = 1.0;
    switch (point.kind)
    {
        case ProbePoint::vcoPhase:
            if (sound.vco(k) != nullptr)
                signal = vcoPhase[v][k].data();
            break;
        case ProbePoint::y:
            signal = yOutput(sound, k, v);
            break;
        case ProbePoint::waveform:
            signal = wave;
            break;
        case ProbePoint::filter:
            signal = out;
            scale = 20.0; // the voice output's fixed 0.05, taken back to the waveform's scale
            break;
        case ProbePoint::output: // taken from the mix at the end of the block
        case ProbePoint::off:
            break;
    }
    probe.capture(from, to, signal, scale, sound.vco(0) != nullptr ? vcoPhase[v][0].data() : nullptr);
}
