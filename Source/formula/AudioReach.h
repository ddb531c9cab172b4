// What a compiled formula does with audio-rate signals, from a static look at its nodes: the
// engine raises its internal rate in clean mode for a sound whose waveform bends them, since
// what such a function adds above the internal Nyquist folds back into the audible band.
//
// The rule, kept small on purpose:
//   - Audio-rate are the VCO phases, noise, and whatever is computed from them, Y slots
//     included. The note frequency, timers, LFO, envelopes, sliders and controllers are not.
//   - A phase stays a phase when slower values are added to it or multiply it: sin, cos or
//     WAVE of such a phase is an oscillator, not a bend. WAVE tables are band-limited for the
//     speed at which their phase moves, so any multiple of a phase is fine there; a sine of a
//     phase multiplied by a constant above 12 is a bend (from the top of a piano's range such a
//     harmonic passes 50 kHz, and its fold comes near the audible band).
//   - A VCO whose frequency formula is audio-rate is no longer a phase but audio: it is
//     modulated at audio rate, and sin, cos or WAVE of it bend.
//   - Bends: sin, cos and WAVE of audio-rate signals other than phases; dec, int, sign, log,
//     min, max and G curves of any audio-rate operand; a power with an audio-rate base or
//     exponent; a division by an audio-rate signal. Sums and products are linear (the product
//     of two oscillators has its own filters).
#pragma once

#include "formula/Anal.h"

#include <vector>

struct AudioReach
{
    enum Kind
    {
        steady, // no audio-rate signal
        phase,  // one VCO phase, offset or scaled by steady values
        audio   // any other audio-rate signal
    };
    Kind kind = steady;
    /** A steady value known at compile time, and that value. */
    bool constant = false;
    double value = 0.0;
    /** For a phase: the product of the constants that scaled it (in magnitude). */
    double scale = 1.0;
    /** Some node of the formula bends an audio-rate signal. */
    bool bends = false;
    /** The signal holds a VCO phase, which wraps by whole turns (so does any integer
        multiple of it): a jump of a whole turn is no motion to a sine of it. */
    bool wraps = false;
    /** The signal holds noise: a bend of it keeps its plain function, since averaging between
        random samples only dulls the noise, which has nothing to fold. */
    bool noisy = false;
};

/** Where a node that bends audio stores its evaluator: in its parent's evaluator1 (operand 1)
    or evaluator2 (operand 2), or, for the root (parent -1), in the formula's rootEvaluator. */
struct BendSite
{
    int parent = -1;
    int operand = 0;
    bool wraps = false; // the bent operand holds a wrapping phase
};

/** The reach of a compiled formula. `vcoLeaves` and `yLeaves` say what the leaves VCO1..VCO9
    and Y1..Y9 read as (a VCO as a phase, or audio when it is modulated at audio rate). */
AudioReach audioReachOf(const Anal& formula, const AudioReach (&vcoLeaves)[slotCount],
                        const AudioReach (&yLeaves)[slotCount]);
/** The same, also listing the bends that have an anti-aliased twin (sin, cos, min, max, int,
    sign of audio; see AntiAliasedNodes), whether the formula plays the twins or not. */
AudioReach audioReachOf(const Anal& formula, const AudioReach (&vcoLeaves)[slotCount],
                        const AudioReach (&yLeaves)[slotCount], std::vector<BendSite>& twinnedBends);

/** How a VCO leaf reads, from the reach of its frequency formula. */
AudioReach vcoLeafReach(const AudioReach& frequency);
