// zimla-measure: what a sound designer hears in the output stage, per factory preset and in each
// quality mode, so that anyone can re-measure it:
//   alias power of a held note at MIDI 84, 96 and 108, rendered at 44.1 kHz, against a render
//   at 176.4 kHz with the engine at that rate too (energy the 44.1 kHz render has where the
//   reference is 20 dB quieter);
//   the harmonic check of the same notes against a render at 352.8 kHz, twice the rate the
//   engine runs at for a sound that bends audio-rate signals, so that what folds inside the
//   engine shows: the loudest peak off the harmonic series of the note's pitch (estimated from
//   that reference) where the reference is 20 dB quieter, against the strongest partial;
//   both read 0.3 s after the note, or from the loudest 10 ms of a sound that has died by then;
//   loudness: the loudest 400 ms of a C4 note at velocity 100 (K-weighted, LUFS-like);
//   clipped: mixed samples beyond +-1 while 8 keys are held at velocity 100;
//   DC / RMS of the C4 note;
//   rates: how far a held MIDI 72 moves between host rates of 44.1, 48, 88.2 and 96 kHz (the
//   largest difference of one of its spectral peaks above -60 dB below 18 kHz, or, for a sound
//   that plays noise, of its third-octave bands; "bands" marks those).
// Then the stage itself with test sounds: the decimation's response, a drawn saw's alias power,
// and the low-pass filters' gain past their cutoff. The last lines sum each mode up.
#include "engine/SoundController.h"
#include "measure/Analysis.h"
#include "measure/RateCheck.h"
#include "presets/PresetText.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace zimla_measure;

namespace
{
constexpr double hostRate = 44100.0;
constexpr int referenceRatio = 4; // 176.4 kHz
constexpr int insideRatio = 8;    // 352.8 kHz: twice the raised internal rate
constexpr int hostBlock = 512;
constexpr int aliasNotes[] = {84, 96, 108};
constexpr int chordNotes[] = {48, 52, 55, 60, 64, 67, 71, 72};
constexpr int spectrumLength = 16384;     // at 44.1 kHz: 0.37 s
constexpr double spectrumStart = 0.3;     // seconds after the note, past most attacks
constexpr int shortSpectrumLength = 4096; // 93 ms, for a sound that has died by then

struct Mode
{
    const char* name;
    OutputQuality quality;
};
/** With --peaks: the loudest off-series peaks of each harmonic check are listed too. */
bool listPeaks = false;

// main keeps pointers into this array. The names serve both as values of --quality and as labels
// in the output.
const Mode modes[] = {{"classic", OutputQuality::classic}, {"clean", OutputQuality::clean}};

using Setup = std::function<void(SoundController&)>;

struct Take
{
    std::vector<float> samples;
    juce::uint64 clipped = 0;
    double internalRate = 0.0;
    int latency = 0; // host samples
};

/** Plays `notes` at `velocity` from time 0 for `hold` seconds and renders `length` seconds. */
Take render(const Setup& setup, OutputQuality quality, double rate, bool engineAtHostRate,
            const std::vector<int>& notes, int velocity, double hold, double length, uint64_t seed = 1)
{
    const auto engine = SoundController::createEngine();
    SoundController sound(*engine);
    sound.setRandomSeed(seed);
    setup(sound);
    sound.setQuality(quality);
    sound.setRunAtHostRate(engineAtHostRate);
    sound.prepareToPlay(rate, hostBlock);

    Take take;
    const auto total = (juce::int64)std::llround(length * rate);
    const auto release = (juce::int64)std::llround(hold * rate);
    juce::AudioBuffer<float> buffer(2, hostBlock);
    juce::MidiBuffer midi;
    take.samples.reserve((size_t)total);
    for (juce::int64 start = 0; start < total; start += hostBlock)
    {
        const int n = (int)std::min<juce::int64>(hostBlock, total - start);
        buffer.setSize(2, n, false, false, true);
        buffer.clear();
        midi.clear();
        for (const int note : notes)
        {
            if (start == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)velocity), 0);
            if (release >= start && release < start + n)
                midi.addEvent(juce::MidiMessage::noteOff(1, note), (int)(release - start));
        }
        sound.processBlock(buffer, midi);
        take.samples.insert(take.samples.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + n);
    }
    const EngineFacts facts = sound.facts();
    take.clipped = facts.clippedSamples;
    take.internalRate = facts.internalRate;
    take.latency = sound.latencySamples();
    return take;
}

struct NoteAlias
{
    double power;    // against the 176.4 kHz reference
    double harmonic; // the harmonic check against the 352.8 kHz reference
};

/** The alias figures of one note: the render at 44.1 kHz against the references. */
NoteAlias aliasOf(const Setup& setup, OutputQuality quality, int note)
{
    const double length = spectrumStart + spectrumLength / hostRate + 0.01;
    const Take test = render(setup, quality, hostRate, false, {note}, 100, length, length);
    const Take reference =
        render(setup, quality, hostRate * referenceRatio, true, {note}, 100, length, length);
    const Take inside = render(setup, quality, hostRate * insideRatio, true, {note}, 100, length, length);
    const SpectrumWindow w =
        spectrumWindowFor(test.samples, hostRate, spectrumStart, spectrumLength, shortSpectrumLength);
    if (listPeaks)
    {
        double f0 = 0.0;
        const auto peaks =
            offSeriesPeaks(test.samples.data() + w.start, inside.samples.data() + w.start * insideRatio,
                           w.length, insideRatio, hostRate, &f0);
        std::printf("  peaks MIDI %d, pitch %.1f Hz, internal %.1f kHz:", note, f0,
                    test.internalRate / 1000.0);
        for (size_t i = 0; i < peaks.size() && i < 8; ++i)
            std::printf("  %.0f Hz %.1f (ref %.1f)", peaks[i].hz, peaks[i].testDb, peaks[i].referenceDb);
        std::printf("\n");
    }
    return {aliasPowerDb(test.samples.data() + w.start, reference.samples.data() + w.start * referenceRatio,
                         w.length, referenceRatio),
            harmonicAliasDb(test.samples.data() + w.start, inside.samples.data() + w.start * insideRatio,
                            w.length, insideRatio, hostRate)};
}

/** A test sound from its text form. */
Setup soundFromText(const std::string& text)
{
    // The text is captured by value because the callback runs later, inside render, when the
    // parameter may be gone.
    return [text](SoundController& sound)
    {
        zimla_presets::Bytes bytes;
        zimla_presets::TextError error;
        if (!zimla_presets::textToBlock(text, bytes, error))
            std::fprintf(stderr, "zimla-measure: test sound line %d: %s\n", error.line,
                         error.message.c_str());
        sound.restore(juce::MemoryBlock(bytes.data(), bytes.size()));
    };
}

/** Gain in dB of a sine of `frequency` played as the sound's only oscillator through the given
    filter, rendered at `rate` (whatever the output stage passes, aliases included). */
double sineGainDb(OutputQuality quality, double rate, double frequency, int filterType, double cutoff)
{
    char text[256];
    // The frequency is written into the oscillator as a number, so note 60 merely starts the voice
    // and does not set the pitch.
    std::snprintf(text, sizeof text,
                  "WVFM \"sin(VCO1)\"\nFREQ \"%g\"\nRESO \"0\"\nFTYP %d\nPOLY 1\nVCO1 \"%g\"\n", cutoff,
                  filterType, frequency);
    const Take take = render(soundFromText(text), quality, rate, false, {60}, 100, 0.5, 0.5);
    // About 0.0354; this is the RMS that reads as 0 dB.
    const double expected = 0.05 / std::sqrt(2.0); // a voice's sine at full level
    // The first 0.2 s are left out so that the onset does not weigh on the level; with hold equal
    // to length there is no release either.
    const double measured = rms(take.samples, (size_t)(0.2 * rate), take.samples.size());
    // The floor turns silence into about -211 dB instead of minus infinity.
    return 20.0 * std::log10(std::max(measured, 1e-12) / expected);
}

/** Renders, from as many seeds, whose spectra a sound that plays noise is compared by. */
constexpr uint64_t noiseSeeds = 8;

struct RateSpread
{
    double db = 0.0;
    bool byBands = false; // a sound that plays noise, compared by third-octave bands
};

struct PresetFigures
{
    std::string name;
    double alias[3], harmonic[3];
    double loudness, dc;
    juce::uint64 clipped;
    RateSpread rates;
};

/** Whether a sound plays noise: its spectrum is then random, and compared by bands. */
bool playsNoise(const Setup& setup)
{
    const auto engine = SoundController::createEngine();
    SoundController sound(*engine);
    setup(sound);
    using Kind = FormulaSlot::Kind;
    for (const Kind kind : {FormulaSlot::waveform, FormulaSlot::frequency, FormulaSlot::resonance})
        if (sound.formulaText({kind, 0}).contains("noise"))
            return true;
    for (const Kind kind : {FormulaSlot::vco, FormulaSlot::y})
        for (int k = 0; k < 9; ++k)
            if (sound.formulaText({kind, k}).contains("noise"))
                return true;
    return false;
}

/** How far the sound moves with the host rate: the largest difference, in dB, between a 44.1
    kHz host and one at 48, 88.2 or 96 kHz, of a held MIDI 72 read over the same span of the
    note (0.37 s from 0.3 s, or 93 ms from the loudest 10 ms of a sound that has died by then):
    of the sound's peaks above -60 dB below 18 kHz, found in any of the renders; or, for a sound that
    plays noise, of its third-octave bands from 250 Hz to 16 kHz above -60 dB, their power
    averaged over renders from 8 seeds. */
RateSpread rateSpreadOf(const Setup& setup, OutputQuality quality)
{
    RateSpread spread;
    spread.byBands = playsNoise(setup);
    constexpr double rates[] = {44100.0, 48000.0, 88200.0, 96000.0};
    std::vector<Take> takes;
    for (const double rate : rates)
        takes.push_back(render(setup, quality, rate, false, {72}, 100, 0.8, 0.8));
    // The span, from the 44.1 kHz render; the peaks, from every render, so that a partial one
    // host rate loses counts too.
    const SpectrumWindow w =
        spectrumWindowFor(takes[0].samples, rates[0], spectrumStart, spectrumLength, shortSpectrumLength);
    const double start = (double)((long long)w.start - takes[0].latency) / rates[0],
                 seconds = w.length / rates[0];
    auto fromOf = [&](size_t r)
    { return (size_t)std::max(0LL, std::llround(start * rates[r]) + takes[r].latency); };
    std::vector<double> peaks;
    for (size_t r = 0; r < takes.size() && !spread.byBands; ++r)
    {
        int n = 1;
        while (2.0 * n <= seconds * rates[r] && fromOf(r) + 2 * (size_t)n <= takes[r].samples.size())
            n *= 2;
        peaks = mergedPeaks(peaks,
                            peakFrequencies(takes[r].samples.data() + fromOf(r), n, rates[r], 18000.0, -60.0),
                            4.0 / seconds);
    }
    std::vector<double> first;
    for (size_t r = 0; r < takes.size(); ++r)
    {
        const double rate = rates[r];
        const size_t from = fromOf(r);
        std::vector<double> levels;
        if (!spread.byBands)
            levels = levelsAtDb(takes[r].samples, rate, from, seconds, peaks);
        else
        {
            // A random spectrum, averaged over renders from several seeds: what stays is the
            // sound's own colour, and the chance spread of a band shrinks with the count.
            std::vector<double> power;
            for (uint64_t seed = 1; seed <= noiseSeeds; ++seed)
            {
                const Take t =
                    seed == 1 ? takes[r] : render(setup, quality, rate, false, {72}, 100, 0.8, 0.8, seed);
                const auto bands = bandLevelsDb(t.samples, rate, from, seconds, 250.0, 16000.0);
                power.resize(bands.size(), 0.0);
                for (size_t b = 0; b < bands.size(); ++b)
                    power[b] += std::pow(10.0, 0.1 * bands[b]);
            }
            double loudest = 0.0;
            for (const double p : power)
                loudest = std::max(loudest, p);
            for (const double p : power)
                levels.push_back(10.0 * std::log10(std::max(p, loudest * 1e-15) / loudest));
        }
        if (first.empty())
            first = levels;
        if (listPeaks)
        {
            std::printf("  %s at %.1f kHz:", spread.byBands ? "bands" : "peaks", rate / 1000.0);
            for (size_t h = 0; h < levels.size(); ++h)
                std::printf(" %.0f Hz %.1f;", spread.byBands ? 250.0 * std::pow(2.0, h / 3.0) : peaks[h],
                            levels[h]);
            std::printf("\n");
        }
        spread.db = std::max(spread.db, largestDifferenceDb(first, levels, -60.0));
    }
    return spread;
}

constexpr int sawNotes[] = {96, 105, 108};
// The oscillator holds "f" rather than a fixed number, since printStage plays this sound at
// several notes.
const char* const sawText = "WVFM \"WAVE1(VCO1)\"\nFTYP 4\nPOLY 1\nVCO1 \"f\"\nWAV1 (0, 0) (224, 200)\n";

void printStage(const Mode& mode)
{
    std::printf("\nstage, %s\n", mode.name);
    std::printf("  decimation gain at 44.1 kHz (dB):");
    for (const double f : {10000.0, 20000.0, 24100.0, 30000.0, 40000.0})
        std::printf("  %.0f Hz %.2f", f, sineGainDb(mode.quality, hostRate, f, 4, 0.0));
    NoteAlias saw[3];
    for (int k = 0; k < 3; ++k)
        saw[k] = aliasOf(soundFromText(sawText), mode.quality, sawNotes[k]);
    std::printf("\n  drawn saw, filter off, alias power (dB):");
    for (int k = 0; k < 3; ++k)
        std::printf("  MIDI %d %.1f", sawNotes[k], saw[k].power);
    std::printf("\n  drawn saw, filter off, harmonic check against 352.8 kHz (dB):");
    for (int k = 0; k < 3; ++k)
        std::printf("  MIDI %d %.1f", sawNotes[k], saw[k].harmonic);
    std::printf("\n");
    for (const int type : {0, 1})
    {
        std::printf("  %s at 88.2 kHz, resonance 0, highest gain past the cutoff (dB):",
                    type == 0 ? "LP12" : "LP24");
        for (const double cutoff : {5000.0, 10000.0, 15000.0, 20000.0})
        {
            double highest = -1000.0;
            for (const double ratio : {1.0, 1.1, 1.25, 1.5, 1.75, 2.0})
                if (cutoff * ratio < 44000.0)
                    highest =
                        std::max(highest, sineGainDb(mode.quality, 88200.0, cutoff * ratio, type, cutoff));
            std::printf("  %.0f Hz %.2f", cutoff, highest);
        }
        std::printf("\n");
    }
    std::printf("  LP12 at 44.1 kHz, resonance 0, gain at the cutoff (dB, -3.01 is exact):");
    for (const double cutoff : {1000.0, 5000.0, 9000.0})
        std::printf("  %.0f Hz %.2f", cutoff, sineGainDb(mode.quality, hostRate, cutoff, 0, cutoff));
    std::printf("\n");
}

/** For re-levelling the library, in clean mode: per preset, the C4 note's loudness and the
    peak of 8 held keys as it would be without the limiter (rendered 24 dB down, scaled back). */
void printLevels(const std::string& only)
{
    juce::String name;
    int category = 0;
    // The index runs until the call returns false; the same call fills in the name. main walks the
    // presets the same way.
    for (int i = 0; SoundController::presetNameAndCategory({true, i}, name, category); ++i)
    {
        if (!only.empty() && name != juce::String(only))
            continue;
        const Setup setup = [i](SoundController& sound) { sound.loadPreset({true, i}); };
        const Setup quiet = [i](SoundController& sound)
        {
            sound.loadPreset({true, i});
            const FormulaSlot wave{FormulaSlot::waveform, 0};
            // The brackets put the whole formula under the factor: a + b becomes (a + b) * 0.0625,
            // not a + b * 0.0625. The factor is 1/16 and is undone by the 16.0 in the printed
            // peak, so the two must change together.
            sound.setFormula(wave, "(" + sound.formulaText(wave) + ") * 0.0625");
        };
        const Take c4 = render(setup, OutputQuality::clean, hostRate, false, {60}, 100, 2.0, 3.0);
        const Take chord = render(quiet, OutputQuality::clean, hostRate, false,
                                  {std::begin(chordNotes), std::end(chordNotes)}, 100, 2.0, 2.0);
        float peak = 0.0f;
        for (const float s : chord.samples)
            peak = std::max(peak, std::abs(s));
        // A quiet peak of 0.08 prints as 1.28, which is how a chord beyond full scale shows up.
        std::printf("LEVEL %d %.2f %.4f %s\n", i, maxMomentaryLoudness(c4.samples, hostRate), 16.0 * peak,
                    name.toRawUTF8());
        std::fflush(stdout);
    }
}

void printSummary(const Mode& mode, const std::vector<PresetFigures>& figures)
{
    int over60[3] = {}, offSeries[3] = {}, clipping = 0, sounding = 0, moving = 0, byBands = 0;
    double worst[3] = {-1000, -1000, -1000}, worstOff[3] = {-1000, -1000, -1000}, loudest = -1000,
           quietest = 1000, dc = 0;
    juce::uint64 mostClipped = 0;
    std::string loudName, quietName, clipName;
    for (const auto& f : figures)
    {
        for (int k = 0; k < 3; ++k)
            if (std::isfinite(f.alias[k]))
            {
                worst[k] = std::max(worst[k], f.alias[k]);
                over60[k] += f.alias[k] > -60.0 ? 1 : 0;
            }
        for (int k = 0; k < 3; ++k)
            if (std::isfinite(f.harmonic[k]))
            {
                worstOff[k] = std::max(worstOff[k], f.harmonic[k]);
                offSeries[k] += f.harmonic[k] > -60.0 ? 1 : 0;
            }
        if (std::isfinite(f.loudness))
        {
            ++sounding;
            if (f.loudness > loudest)
                loudest = f.loudness, loudName = f.name;
            if (f.loudness < quietest)
                quietest = f.loudness, quietName = f.name;
        }
        clipping += f.clipped > 0 ? 1 : 0;
        if (f.clipped > mostClipped)
            mostClipped = f.clipped, clipName = f.name;
        dc = std::max(dc, f.dc);
        moving += f.rates.db > 1.0 ? 1 : 0;
        byBands += f.rates.byBands ? 1 : 0;
    }
    std::printf(
        "summary %s: alias > -60 dB in %d/%d/%d presets at MIDI 84/96/108 (worst %.1f/%.1f/%.1f dB); "
        "loudness %.1f..%.1f LUFS, spread %.1f dB over %d sounding (%s .. %s); %d presets clip "
        "(most: %llu, %s); DC up to %.4f x RMS; harmonic check at 352.8 kHz: off-series peaks > "
        "-60 dB in %d/%d/%d presets at MIDI 84/96/108 (worst %.1f/%.1f/%.1f dB); %d presets move by more "
        "than 1 dB between host rates (%d presets that play noise compared by third-octave bands)\n",
        mode.name, over60[0], over60[1], over60[2], worst[0], worst[1], worst[2], quietest, loudest,
        loudest - quietest, sounding, quietName.c_str(), loudName.c_str(), clipping,
        (unsigned long long)mostClipped, clipName.empty() ? "-" : clipName.c_str(), dc, offSeries[0],
        offSeries[1], offSeries[2], worstOff[0], worstOff[1], worstOff[2], moving, byBands);
    // Which presets: at each note, those over -60 dB by either check, worst first.
    for (int k = 0; k < 3; ++k)
    {
        std::vector<std::pair<double, std::string>> over;
        for (const auto& f : figures)
        {
            const double a = std::isfinite(f.alias[k]) ? f.alias[k] : -1000.0;
            const double h = std::isfinite(f.harmonic[k]) ? f.harmonic[k] : -1000.0;
            if (std::max(a, h) > -60.0)
                over.push_back({std::max(a, h), f.name});
        }
        std::sort(over.rbegin(), over.rend());
        std::printf("  %s MIDI %d over -60 dB:", mode.name, aliasNotes[k]);
        for (const auto& [db, name] : over)
            std::printf(" %s %.1f;", name.c_str(), db);
        std::printf("\n");
    }
    std::vector<std::pair<double, std::string>> moved;
    for (const auto& f : figures)
        if (f.rates.db > 1.0)
            moved.push_back({f.rates.db, f.name + (f.rates.byBands ? " (bands)" : "")});
    std::sort(moved.rbegin(), moved.rend());
    std::printf("  %s moving by more than 1 dB between host rates:", mode.name);
    for (const auto& [db, name] : moved)
        std::printf(" %s %.2f;", name.c_str(), db);
    std::printf("\n");
}
/** Measures one sound in each chosen mode, prints its row and keeps its figures. */
void measureSound(int index, const std::string& name, const Setup& setup,
                  const std::vector<const Mode*>& chosen, std::vector<std::vector<PresetFigures>>& all)
{
    for (size_t m = 0; m < chosen.size(); ++m)
    {
        const OutputQuality q = chosen[m]->quality;
        PresetFigures f;
        f.name = name;
        for (int k = 0; k < 3; ++k)
        {
            const NoteAlias a = aliasOf(setup, q, aliasNotes[k]);
            f.alias[k] = a.power;
            f.harmonic[k] = a.harmonic;
        }
        const Take c4 = render(setup, q, hostRate, false, {60}, 100, 2.0, 3.0);
        f.loudness = maxMomentaryLoudness(c4.samples, hostRate);
        f.dc = dcOverRms(c4.samples);
        f.rates = rateSpreadOf(setup, q);
        f.clipped =
            render(setup, q, hostRate, false, {std::begin(chordNotes), std::end(chordNotes)}, 100, 2.0, 2.0)
                .clipped;
        std::printf("%-3d %-28s %-7s %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f %6llu %7.4f %5.1f %6.2f%s\n",
                    index, f.name.c_str(), chosen[m]->name, f.alias[0], f.alias[1], f.alias[2], f.harmonic[0],
                    f.harmonic[1], f.harmonic[2], f.loudness, (unsigned long long)f.clipped, f.dc,
                    c4.internalRate / 1000.0, f.rates.db, f.rates.byBands ? " bands" : "");
        std::fflush(stdout);
        all[m].push_back(f);
    }
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<const Mode*> chosen = {&modes[0], &modes[1]};
    std::string only, soundFile;
    bool stage = true, presets = true, levels = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--quality" && i + 1 < argc)
        {
            const std::string q = argv[++i];
            chosen.clear();
            for (const auto& m : modes)
                if (q == m.name || q == "both")
                    chosen.push_back(&m);
        }
        else if (a == "--preset" && i + 1 < argc)
            only = argv[++i];
        else if (a == "--sound" && i + 1 < argc)
            soundFile = argv[++i];
        else if (a == "--peaks")
            listPeaks = true;
        else if (a == "--levels")
            levels = true;
        else if (a == "--no-stage")
            stage = false;
        else if (a == "--stage-only")
            presets = false;
        else
        {
            std::fprintf(stderr, "usage: zimla-measure [--quality classic|clean|both] [--preset NAME] "
                                 "[--sound FILE.txt] [--peaks] [--no-stage | --stage-only | --levels]\n");
            return 2;
        }
    }
    if (chosen.empty())
    {
        std::fprintf(stderr, "zimla-measure: --quality takes classic, clean or both\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    if (levels)
    {
        printLevels(only);
        return 0;
    }
    std::vector<std::vector<PresetFigures>> all(chosen.size());
    if (presets)
    {
        std::printf("%-3s %-28s %-7s %7s %7s %7s %7s %7s %7s %7s %6s %7s %5s %6s\n", "#", "preset", "mode",
                    "a84", "a96", "a108", "h84", "h96", "h108", "LUFS", "clip", "DC/RMS", "kHz", "rates");
        if (!soundFile.empty())
        {
            const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(soundFile);
            measureSound(-1, file.getFileNameWithoutExtension().toStdString(),
                         soundFromText(file.loadFileAsString().toStdString()), chosen, all);
        }
        juce::String name;
        int category = 0;
        for (int i = 0;
             soundFile.empty() && SoundController::presetNameAndCategory({true, i}, name, category); ++i)
        {
            if (!only.empty() && name != juce::String(only))
                continue;
            measureSound(
                i, name.toStdString(),
                [i](SoundController& sound) {
                    sound.loadPreset({true, i});
                },
                chosen, all);
        }
    }
    if (stage)
        for (const Mode* m : chosen)
            printStage(*m);
    if (presets)
    {
        std::printf("\n");
        for (size_t m = 0; m < chosen.size(); ++m)
            printSummary(*chosen[m], all[m]);
    }
    return 0;
}
