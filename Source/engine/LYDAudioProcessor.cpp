// Internal rate bands and wave-table levels.
#include "engine/LYDAudioProcessor.h"

#include <algorithm>

LYDAudioProcessor::~LYDAudioProcessor() = default;

float LYDAudioProcessor::internalRateFor(double hostRate)
{
    if (hostRate < 88000.0)
        return (float)(2.0 * hostRate);
    if (hostRate < 176000.0)
        return (float)hostRate;
    return (float)(0.5 * hostRate);
}

LYDAudioProcessor::RateBand LYDAudioProcessor::rateBandFor(double hostRate)
{
    return hostRate < 88000.0 ? doubleRate : hostRate < 176000.0 ? sameRate : halfRate;
}

int LYDAudioProcessor::internalBlockFor(RateBand band, int hostBlock)
{
    switch (band)
    {
        case quadRate:
            return 4 * hostBlock;
        case doubleRate:
            return 2 * hostBlock;
        case sameRate:
            return hostBlock;
        case halfRate:
            break;
    }
    // Rounded up: an odd host block carries one internal sample more than half of it.
    return (hostBlock + 1) / 2;
}

double LYDAudioProcessor::cleanTableRateFor(double hostRate)
{
    // A level's first harmonic count holds from the bottom of its frequency range to the top,
    // so a note just above a level's step keeps far fewer harmonics than one just below it, and
    // the steps scale with the rate the tables are made for: one sound at 44.1 and 48 kHz would
    // lose different harmonics. Clean mode reads a 44.1 kHz host's tables at every host rate
    // from 44.1 kHz on (their top harmonic, 30.5 kHz, lies below every such internal Nyquist
    // frequency), and a slower host's own.
    return std::min(hostRate, 44100.0);
}

void LYDAudioProcessor::prepareToPlay(double sampleRate, int blockLength)
{
    hostSampleRate = sampleRate;
    const RateBand usualBand = runAtHostRate ? sameRate : rateBandFor(sampleRate);
    usualInternalRate = runAtHostRate ? (float)sampleRate : internalRateFor(sampleRate);
    const bool raised = raisedRate && !runAtHostRate;
    rateBand = !raised                 ? usualBand
               : usualBand == halfRate ? sameRate
               : usualBand == sameRate ? doubleRate
                                       : quadRate;
    internalRate = raised ? 2.0f * usualInternalRate : usualInternalRate;
    samplePeriod = 1.0 / (double)internalRate;
    double topRate = (double)internalRate * 0.15384615384615385; // 2/13 of the internal rate

    clearWav();

    // Each level keeps as many harmonics as fit under the ceiling maxF - topRate at the top
    // of its frequency range; the last level holds a single harmonic. At the raised rate the
    // ceiling is the one of a host running at the internal rate.
    double maxF = raised ? (double)internalRate : std::min((double)(float)sampleRate, (double)internalRate);
    if (preparedClean)
    {
        const double base = cleanTableRateFor(sampleRate);
        maxF = (double)(float)base;
        topRate = (double)(float)(2.0 * base) * 0.15384615384615385;
    }
    waveLevels.clear();
    int h = 1024;
    double m = 0.0;
    do
    {
        m = (maxF - topRate) / h;
        // The exact count is h times topRate / (maxF - topRate), which is 2/11 or 4/9 in every
        // rate band, so its fraction is a multiple of 1/9 or 1/11. Rounding in the division
        // must not drop an exact whole count to the one below (33 * 2/11 is 6, not 5.99...).
        h = (int)(topRate / m + 1e-6);
        waveLevels.push_back({m, h});
    } while (!(m > 0.5 * topRate) && h > 0 && waveLevels.size() < 64);

    buildWav();

    blockSize = internalBlockFor(rateBand, blockLength);
}
