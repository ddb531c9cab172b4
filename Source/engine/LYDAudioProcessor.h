// The generic processor layer: internal rate, internal block size and the levels of the
// band-limited wave tables derived from them.
#pragma once

#include "common/SoundTypes.h"
#include "engine/AudioProcessorWITHMidiInFilter.h"
#include "engine/FFTstream.h"

#include <memory>
#include <vector>

class CFuncDrawer;

class LYDAudioProcessor : public AudioProcessorWITHMidiInFilter
{
public:
    ~LYDAudioProcessor() override;

    /** Sets the internal rate and block size for a host rate and its largest block, and
        rebuilds the wave tables for the new levels. Message or host thread, before rendering. */
    virtual void prepareToPlay(double sampleRate, int blockLength);

    /** Rebuilds the table levels of one wave from its curve; does nothing while `tables` is
        null. Engine lock held, or the curve is marked as being edited (see wavForm). */
    void updateWaveForm(double** tables, CFuncDrawer* curve);

    virtual void updateWaveForm(CFuncDrawer* curve) = 0;
    virtual void clearWav() = 0;
    virtual void buildWav() = 0;

    /** The usual internal rate for a host rate: twice it below 88 000 Hz, itself below
        176 000 Hz, half of it above. */
    static float internalRateFor(double hostRate);

    /** How the internal rate stands to the host rate. */
    enum RateBand
    {
        quadRate,   // below 88 000 Hz with the raised rate
        doubleRate, // below 88 000 Hz, or up to 176 000 Hz with the raised rate
        sameRate,   // up to 176 000 Hz, from there with the raised rate, or whatever the host
                    // rate with runAtHostRate
        halfRate    // from 176 000 Hz
    };
    static RateBand rateBandFor(double hostRate);
    /** The host rate whose wave tables clean mode reads at a host rate: 44.1 kHz, or a slower
        host's own. */
    static double cleanTableRateFor(double hostRate);
    /** The internal block length for a host block in a band. */
    static int internalBlockFor(RateBand band, int hostBlock);

    /** Runs the engine at the host rate, whatever it is: a reference for measurements, which
        neither doubles nor halves. Read by prepareToPlay. */
    bool runAtHostRate = false;
    /** Runs the engine at twice its usual internal rate (the band above the usual one). The
        engine then computes what it computes for a host at the internal rate with
        runAtHostRate, wave tables included: their harmonics reach as far as the internal rate
        allows, and whatever folds lies above the host's band, where the decimators remove it.
        Read by prepareToPlay; ignored with runAtHostRate. */
    bool raisedRate = false;
    /** Prepared for the clean output quality: whatever the host rate, and at the raised rate
        too, the wave tables hold what they hold for a host at 44.1 kHz (cleanTableRateFor),
        harmonics up to 30.5 kHz and always below the internal Nyquist frequency; and glides take the time they take at 44.1 kHz. A sound
        then reads the same waves and glides alike at every host rate, and a function that
        bends a wave bends no harmonic that folded when it was read. Read by prepareToPlay. */
    bool preparedClean = false;
    RateBand rateBand = doubleRate;
    /** The internal rate the host rate would give without raisedRate. */
    float usualInternalRate = 88200.0f;

    float internalRate = 88200.0f;
    double samplePeriod = 1.0 / 88200.0;
    int blockSize = 64;
    /** Host rate of the last prepareToPlay (0 before it). */
    double hostSampleRate = 0.0;
    std::vector<WaveLevel> waveLevels;
    std::unique_ptr<FFTstream> fftStream;

    static constexpr int waveTableSize = 2048;
};
