// Voice rendering: a voice's block split at its events, timers, envelopes with their hold and
// release rules, the formulas in dependency order, oscillator phase integration, the voice
// filter, the release fade and the fade-in of a restarted voice.
// Runs on the audio thread or on the voice's own thread: it writes only that voice's buffers
// and state (and, for the monophonic renderer, the shared phrase and key timers).
#include "engine/ZimlaEngine.h"

#include "common/LogOfPositive.h"
#include "common/PhaseWrap.h"
#include "common/VectorClones.h"
#include "engine/HalfRateCurves.h"
#include "engine/PhaseLines.h"

#include <cmath>

namespace
{
constexpr double releaseCurveScale = 15.5555556; // 0..2 s onto the release curve's 0..ln 32.11
constexpr double envelopeCurveScale = 60.0;      // 0..30 s onto the envelope's 0..ln 1801

/** log(scale * t + 1) over a range of times, in the form that vectorises (clean mode). */
ZIMLA_VECTOR_CLONES
void logOfScaledTimes(const double* time, double* out, int from, int to, double scale)
{
    logOfScaledPlusOne(time, out, from, to, scale);
}
} // namespace

/** Renders voice v for the whole block, applying its events where they fall, and empties
    its pending list. */
void ZimlaEngine::processReplacing(int v)
{
    auto& events = voices.pendingEvents[v];
    // A block without samples has no place for its events: they wait for the first sample of
    // the next block, where they belong in time.
    if (sampleCount <= 0)
        return;
    int a = 0;
    const int eventCount = (int)events.size();
    for (int j = 0; j <= eventCount; ++j)
    {
        const bool endMark = j == eventCount;
        const int d = std::clamp(endMark ? sampleCount : events[(size_t)j].position, a, sampleCount);
        if (d > a)
        {
            if (voices.rendersMonophonically(v))
                processReplacingExecuteMono(a, d);
            else
                processReplacingExecute(v, a, d);
        }
        if (endMark)
            break;
        voices.applyVoiceEvent(v, j);
        if (d >= sampleCount)
            break;
        a = d;
    }
    events.clear();
}

/** Timer buffers over [from, to): the primary restarts at 0 when `restart` is set (which is
    then cleared), the others continue from their previous sample. */
void ZimlaEngine::initElapsedTimeForEnv(bool& restart, int from, int to, double* primary, double* second,
                                        double* third)
{
    auto run = [this, from, to](double* b, bool startAtZero)
    {
        double t = startAtZero ? 0.0 : previousSample(b, from) + samplePeriod;
        for (int i = from; i < to; ++i, t += samplePeriod)
            b[i] = t;
    };
    run(primary, restart);
    restart = false;
    if (second != nullptr)
        run(second, false);
    if (third != nullptr)
        run(third, false);
}

/** Sample position - 1 of a buffer, or the previous block's last sample at position 0. */
double ZimlaEngine::previousSample(const double* b, int position) const
{
    if (position > 0)
        return b[position - 1];
    const int last = std::min(previousSampleCount, blockSize) - 1;
    return last >= 0 ? b[last] : 0.0;
}

void ZimlaEngine::consumeFilterReset(int v)
{
    if (!voices.requests.clearFilterHistory[v])
        return;
    voices.requests.clearFilterHistory[v] = false;
    for (int i = 0; i < 3; ++i)
        filterX[v][i] = filterY[v][i] = filterS[v][i] = 0.0;
}

const double* ZimlaEngine::envelopeLogTime(int v, int base, const double* time, int from, int to,
                                           double scale)
{
    // Every envelope on the same time base reads the same point of its curve's log axis:
    // compute it once per segment.
    double* logTime = envelopeTimeScratch[v][base].data();
    if (!envelopeTimeReady[v][base])
    {
        // Clean mode reads the axis through a logarithm that vectorises, within an ulp or two of
        // the C library's; classic keeps the C library's, bit for bit.
        if (cleanBlock)
            logOfScaledTimes(time, logTime, from, to, scale);
        else
            for (int i = from; i < to; ++i)
                logTime[i] = std::log(scale * time[i] + 1.0);
        envelopeTimeReady[v][base] = true;
    }
    return logTime;
}

void ZimlaEngine::renderEnvelopes(int v, int from, int to, bool released, const double* const timeBase[2])
{
    const voiceState& state = voices.voiceStates[v];
    envelopeTimeReady[v][0] = envelopeTimeReady[v][1] = false;
    for (int k = numSlots - 1; k >= 0; --k)
    {
        const CFuncDrawer* env = envCurves[k].get();
        if (env == nullptr)
            continue;
        double* out = envOutput[v][k].data();
        bool& uniform = segmentUniform[v].envelope[k];
        if (released)
        {
            const CFuncDrawer* rel = relCurves[k].get();
            const double* rt = releaseTime[v].data();
            const double level = releaseLevel[v][k];
            double value = 0.0;
            // A release curve that has settled over the segment gives one value.
            uniform =
                rel == nullptr || rel->constantOver(std::log(releaseCurveScale * rt[from] + 1.0),
                                                    std::log(releaseCurveScale * rt[to - 1] + 1.0), value);
            if (uniform)
            {
                std::fill(out + from, out + to, rel != nullptr ? value * level : 0.0);
                continue;
            }
            // Every envelope of a released voice reads the release curve at the release time:
            // its log axis once per segment, in the note time's scratch, which a released
            // segment does not use.
            if (raisedRate)
                curveOfLogTimeAtHalfRate(*rel, rt, releaseCurveScale, out, from, to);
            else
                rel->funcRange(envelopeLogTime(v, 0, rt, from, to, releaseCurveScale), out, from, to);
            for (int i = from; i < to; ++i)
                out[i] *= level;
            continue;
        }

        // Odd envelopes (ENV1, ENV3, ...) follow timeBase[0], even ones timeBase[1].
        const int base = (k + 1) % 2 == 1 ? 0 : 1;
        const double* t = timeBase[base];
        const bool blendOverlap = timeBase[0] != timeBase[1] && (k % 2 == 0) && state.overlapBlend > 0.0f;
        const double p = previousSample(out, from);
        bool& hold = envelopeHold[v][k];
        if (t[from] == 0.0)
            hold = true;

        // An envelope in its sustain reads one point of its curve for the whole segment; the
        // hold rule then gives one value too.
        double a = 0.0;
        uniform = !blendOverlap && env->constantOver(std::log(envelopeCurveScale * t[from] + 1.0),
                                                     std::log(envelopeCurveScale * t[to - 1] + 1.0), a);
        if (uniform)
        {
            double value = a;
            if (hold && !(a >= p))
                value = p;
            else
                hold = false;
            std::fill(out + from, out + to, value);
            releaseLevel[v][k] = value;
            continue;
        }

        // The curve's values first, for the range at once; the overlap blend and the hold rule
        // then take them sample by sample.
        // At the raised rate (clean mode) the curve is read at every other sample (HalfRateCurves).
        if (raisedRate)
            curveOfLogTimeAtHalfRate(*env, t, envelopeCurveScale, out, from, to);
        else
            env->funcRange(envelopeLogTime(v, base, t, from, to, envelopeCurveScale), out, from, to);
        for (int i = from; i < to; ++i)
        {
            a = out[i];
            if (blendOverlap)
            {
                const double w = state.overlapBlend;
                const double b =
                    env->func(std::log(envelopeCurveScale * (keyTime[(size_t)i] - state.overlapTime) + 1.0));
                if (b > a)
                    a = a * (1.0 - w) + b * w;
            }
            // A restarted envelope never drops below where the old one stood.
            if (hold && !(a >= p))
                out[i] = p;
            else
            {
                hold = false;
                out[i] = a;
            }
        }
        releaseLevel[v][k] = out[to - 1];
    }
}

/** One segment of voice v drawn by its own (polyphonic) renderer. */
void ZimlaEngine::processReplacingExecute(int v, int from, int to)
{
    const voiceState& state = voices.voiceStates[v];
    if (state.state == voiceIdle)
    {
        std::fill(voiceOutput[v].data() + from, voiceOutput[v].data() + to, 0.0);
        return;
    }
    consumeFilterReset(v);
    std::fill(frequencyBuffer[v].data() + from, frequencyBuffer[v].data() + to, state.frequency);
    std::fill(keyTrackBuffer[v].data() + from, keyTrackBuffer[v].data() + to, state.keyTrack);
    segmentUniform[v].frequency = segmentUniform[v].keyTrack = true;

    const bool released = state.state == voiceReleased;
    if (released)
        initElapsedTimeForEnv(voices.requests.restartReleaseTime[v], from, to, releaseTime[v].data(),
                              noteTime[v].data(), nullptr);
    else
        initElapsedTimeForEnv(voices.requests.restartNoteTime[v], from, to, noteTime[v].data(), nullptr,
                              nullptr);

    const double* timeBase[2] = {noteTime[v].data(), noteTime[v].data()};
    renderEnvelopes(v, from, to, released, timeBase);
    calculateModulesAndEvaluate(v, from, to);
}

/** One segment of the line voice drawn by the monophonic renderer. */
void ZimlaEngine::processReplacingExecuteMono(int from, int to)
{
    const int m = voices.renderedMonoVoice();
    const voiceState& state = voices.voiceStates[m];
    if (state.state == voiceIdle)
    {
        std::fill(voiceOutput[m].data() + from, voiceOutput[m].data() + to, 0.0);
        return;
    }
    consumeFilterReset(m);

    double* freq = frequencyBuffer[m].data();
    if (state.glide && portamento > 0.0)
    {
        // Linear glide in Hz, landing exactly on the target.
        const double target = state.frequency;
        const bool rising = state.glideRate >= 0.0;
        double f = previousSample(freq, from);
        bool arrived = false;
        for (int i = from; i < to; ++i)
        {
            if (!arrived)
            {
                f += state.glideRate;
                // Written so that a step that is not finite (a stored portamento far below 0
                // makes it so) arrives at once instead of leaving NaN behind.
                arrived = !(rising ? f <= target : f >= target);
            }
            freq[i] = arrived ? target : f;
        }
        // A glide that had already landed holds the target over the whole segment.
        segmentUniform[m].frequency = freq[from] == target;
    }
    else
    {
        std::fill(freq + from, freq + to, state.frequency);
        segmentUniform[m].frequency = true;
    }
    std::fill(keyTrackBuffer[m].data() + from, keyTrackBuffer[m].data() + to, state.keyTrack);
    segmentUniform[m].keyTrack = true;

    const bool released = state.state == voiceReleased;
    if (released)
        initElapsedTimeForEnv(voices.requests.restartMonoReleaseTime, from, to, releaseTime[m].data(),
                              phraseTime.data(), keyTime.data());
    else
    {
        initElapsedTimeForEnv(voices.requests.restartPhraseTime, from, to, phraseTime.data(), nullptr,
                              nullptr);
        initElapsedTimeForEnv(voices.requests.restartKeyTime, from, to, keyTime.data(), nullptr, nullptr);
    }

    const double* timeBase[2] = {phraseTime.data(), keyTime.data()};
    renderEnvelopes(m, from, to, released, timeBase);
    calculateModulesAndEvaluate(m, from, to);
}

namespace
{
/** A root with a buffer of its own per voice; a leaf or a number reads a buffer shared with
    other voices or the engine, which a slot must not overwrite. */
bool ownsVoiceBuffer(const dataAnal& root, int v)
{
    return root.ownBuffers[v] != nullptr && root.outputs[v] == root.ownBuffers[v] &&
           root.ownBuffers[1] != nullptr;
}

/** Whether formulas read a Y slot with this root from the root's own buffer: one of its own,
    or a number's, which holds its value anyway. Any other root (a single symbol) is read from
    a copy that the renderer can hold. */
bool readFromRoot(const dataAnal& root, int v)
{
    return ownsVoiceBuffer(root, v) || root.allocator == &floatAllocate;
}
} // namespace

double* ZimlaEngine::yOutput(const SoundProgram& sound, int k, int v)
{
    const CFormulEdit* slot = sound.y(k);
    const dataAnal* root = slot != nullptr && slot->anal ? slot->anal->root() : nullptr;
    if (root == nullptr)
        return nullptr;
    if (readFromRoot(*root, v) || heldY[v][k].empty())
        return root->outputs[v];
    return heldY[v][k].data();
}

void ZimlaEngine::evaluateYSlot(const SoundProgram& sound, int k, int v, int from, int to)
{
    CFormulEdit& slot = *sound.y(k);
    Anal& anal = *slot.anal;
    dataAnal* root = anal.root();
    anal.evaluate(v, from, slot.allSameTime ? from + 1 : to);
    // A held slot keeps the value of the range's first sample. A single symbol ("f", "t1",
    // "LFO") is copied into the slot's buffer, so that it is held as the same symbol in a
    // longer formula is; a number needs nothing.
    const double* value = root->outputs[v];
    segmentUniform[v].y[k] = slot.allSameTime || root->uniform[v];
    double* out = yOutput(sound, k, v);
    if (out == nullptr || root->allocator == &floatAllocate)
        return;
    if (slot.allSameTime)
        std::fill(out + from + (out == value ? 1 : 0), out + to, value[from]);
    else if (out != value)
        std::copy(value + from, value + to, out + from);
}

/** Old program's waveform for voice v over the segment, faded into `wave`. */
const double* ZimlaEngine::fadeFromOldProgram(int v, int from, int to, const double* wave)
{
    const SoundProgram* old = fadingProgram.get();
    if (old == nullptr)
    {
        fadeLeft[v] = 0;
        return wave;
    }
    // The old program's Y slots and waveform, over the phases, envelopes and held values the
    // new program has just computed: the phases run on, only the formulas change. Its Y slots
    // write only their own buffers.
    for (int o = 0; o < old->orderCount(); ++o)
    {
        const int s = old->orderAt(o);
        if (s < numSlots)
            continue;
        if (const CFormulEdit* ySlot = old->y(s - numSlots); ySlot && ySlot->anal && ySlot->anal->nodes)
            ySlot->anal->evaluate(v, from, to);
    }
    const CFormulEdit* oldWaveform = old->waveform();
    if (!oldWaveform->anal || oldWaveform->anal->nodes == nullptr)
    {
        fadeLeft[v] = 0;
        return wave;
    }
    oldWaveform->anal->evaluate(v, from, to);
    const double* before = oldWaveform->anal->root()->outputs[v];

    // A raised cosine from the old waveform to the new one.
    double* out = fadeWave[v].data();
    const int done = fadeLength - fadeLeft[v];
    const int fading = std::min(to - from, fadeLeft[v]);
    const double step = juce::MathConstants<double>::pi / fadeLength;
    for (int i = 0; i < fading; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(step * (done + i + 1));
        out[from + i] = before[from + i] + w * (wave[from + i] - before[from + i]);
    }
    std::copy(wave + from + fading, wave + to, out + from + fading);
    fadeLeft[v] -= fading;
    return out;
}

/** Formulas in dependency order, the filter and the voice gain for one segment of voice v. */
void ZimlaEngine::calculateModulesAndEvaluate(int v, int from, int to)
{
    // A segment of voice v, in the order its samples depend on one another: the note's
    // velocity; the VCO phases and Y slots in dependency order; the wave form, faded from the
    // old program for a while after an edit; the voice filter (clean or classic, in
    // ...VoiceFilter.cpp) with the voice's gain; then the health guard and the scope's tap.
    fillVelocity(v, from, to);
    computeSlotsInOrder(v, from, to);
    const double* wave = evaluateWaveform(v, from, to);
    const double* unfiltered = wave;
    const bool clean = cleanBlock;
    // Read once: the host may change it while the voice renders. A refused FREQ or RESO
    // leaves the voice unfiltered.
    const int type =
        SoundProgram::compiled(program->frequency()) && SoundProgram::compiled(program->resonance())
            ? (int)filterType
            : (int)filterOff;
    if (clean)
        wave = filterSegmentClean(v, from, to, wave, type);
    const bool classicFilter = !clean && type != filterOff;
    const bool steady = classicFilter && classicFilterCoefficients(v, from, to);
    classicFilterAndGain(v, from, to, wave, classicFilter ? type : (int)filterOff, steady);
    if (clean)
        endSilentRelease(v, from, to);
    guardAndProbeSegment(v, from, to, unfiltered);
    segmentUniform[v] = {};
}

void ZimlaEngine::fillVelocity(int v, int from, int to)
{
    const voiceState& state = voices.voiceStates[v];
    double* vel = velocityBuffer[v].data();
    const bool wholeBlock = from == 0 && to == sampleCount;
    // A whole block fills the whole buffer: blocks differ in length (at high rates with odd
    // host blocks), and a longer next block may then skip the fill.
    if (!(wholeBlock && velocityFilledWholeBlock[v] && vel[0] == state.velocity))
        std::fill(vel + from, vel + (wholeBlock ? blockSize : to), state.velocity);
    velocityFilledWholeBlock[v] = wholeBlock;
    segmentUniform[v].velocity = segmentUniform[v].blockSignals = true;
}

ZIMLA_VECTOR_CLONES
void ZimlaEngine::computeSlotsInOrder(int v, int from, int to)
{
    const double rate = internalRate;
    const SoundProgram& sound = *program;
    // VCOs that follow each other in the order and read none of each other's phases: their
    // formulas first, then their phases in one loop (engine/PhaseLines.h). A slot that reads
    // a waiting phase, and every Y slot, has the waiting phases moved on first.
    PhaseLine lines[numSlots];
    int lineCount = 0;
    SlotReads waiting = 0;
    auto moveWaitingPhases = [&]
    {
        advancePhaseLines(lines, lineCount, from, to, rate);
        lineCount = 0;
        waiting = 0;
    };
    for (int o = 0; o < sound.orderCount(); ++o)
    {
        const int s = sound.orderAt(o);
        const int k = s % numSlots;
        if (s >= numSlots)
        {
            moveWaitingPhases();
            if (const CFormulEdit* ySlot = sound.y(k); ySlot && ySlot->anal && ySlot->anal->nodes)
                evaluateYSlot(sound, k, v, from, to);
            continue;
        }
        CFormulEdit* vcoSlot = sound.vco(k);
        if (!(vcoSlot && vcoSlot->anal && vcoSlot->anal->nodes))
            continue;
        CFormulEdit& slot = *vcoSlot;
        if ((SoundProgram::readsOf(slot) & waiting) != 0)
            moveWaitingPhases();
        double* phase = vcoPhase[v][k].data();
        const double previous = previousSample(phase, from);
        if (slot.allSameTime)
        {
            slot.anal->evaluate(v, from, from + 1);
            const double step = slot.anal->root()->outputs[v][from] / rate;
            for (int j = 1; j <= to - from; ++j)
                phase[from + j - 1] = wrapPhase(previous + j * step);
            continue;
        }
        slot.anal->evaluate(v, from, to);
        const dataAnal& root = *slot.anal->root();
        const double* f = root.outputs[v];
        PhaseLine& line = lines[lineCount++];
        line.phase = phase;
        line.previous = previous;
        // Accumulated sample by sample either way, so a steady step gives the phases a moving
        // one would.
        line.frequency = root.uniform[v] ? nullptr : f;
        line.step = root.uniform[v] ? f[from] / rate : 0.0;
        waiting |= 1u << k;
    }
    moveWaitingPhases();
}

const double* ZimlaEngine::evaluateWaveform(int v, int from, int to)
{
    const SoundProgram& sound = *program;
    const double* wave = silence.data();
    if (SoundProgram::compiled(sound.waveform()))
    {
        sound.waveform()->anal->evaluate(v, from, to);
        wave = sound.waveform()->anal->root()->outputs[v];
    }
    if (fadeLeft[v] > 0)
        wave = fadeFromOldProgram(v, from, to, wave);
    return wave;
}

bool ZimlaEngine::releaseEnvelopesSettled(int v, int at) const
{
    // Each envelope of the sound stands at zero for good: released at a level of zero, or on
    // a release curve that stays at zero from here to its end. A sound without envelopes has
    // nothing that tells it will not sound again.
    const double now = std::log(releaseCurveScale * releaseTime[v][(size_t)at - 1] + 1.0);
    bool anyEnvelope = false;
    for (int k = 0; k < numSlots; ++k)
    {
        if (envCurves[k] == nullptr)
            continue;
        anyEnvelope = true;
        const CFuncDrawer* rel = relCurves[k].get();
        double value = 0.0;
        if (releaseLevel[v][k] != 0.0 && rel != nullptr &&
            !(rel->constantOver(now, std::max(now, rel->xMax), value) && value == 0.0))
            return false;
    }
    return anyEnvelope;
}

/** Clean mode: ends a released voice whose output has stayed below -120 dBFS for 20 ms
    and whose envelopes have all settled at zero (releaseEnvelopesSettled, at sample
    `at` - 1 of the segment). */
void ZimlaEngine::endSilentRelease(int v, int from, int to)
{
    // A released voice that nobody can hear any more costs as much as a held one until its
    // three-second fade ends. In clean mode it ends once its output has stayed below
    // -120 dBFS (1e-6 of full scale, as it reaches the mix) for 20 ms while its envelopes
    // have all come to rest at zero, and frees its slot for the next note. A sound that falls
    // silent with an envelope still open (an echo between its repeats) plays on. Classic mode
    // keeps the fade's full length, as its renders always had.
    constexpr double inaudible = 1e-6;
    constexpr double silenceSeconds = 0.020;
    int& silent = silentReleaseSamples[v];
    if (voices.voiceStates[v].state != voiceReleased)
    {
        silent = 0;
        return;
    }
    // A release that starts in this segment starts its count afresh.
    if (releaseTime[v][(size_t)from] == 0.0)
        silent = 0;
    // Only the quiet samples at the segment's end count on into the next segment.
    const double* out = voiceOutput[v].data();
    int loudEnd = to;
    while (loudEnd > from && std::abs(out[loudEnd - 1]) < inaudible)
        --loudEnd;
    silent = loudEnd == from ? silent + (to - from) : to - loudEnd;
    if (silent >= (int)(silenceSeconds * internalRate) && releaseEnvelopesSettled(v, to))
    {
        voices.voiceStates[v].state = voiceIdle;
        voiceGain[v] = 1.0;
        silent = 0;
    }
}
