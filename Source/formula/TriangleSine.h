// The state of a sine twin from sample to sample: the triangle-weighted mean of the sine over
// the path its operand takes between samples. A straight line between samples serves a slowly
// bending operand; one that bends fast within a sample (a sine of a scaled, band-limited saw
// whose top harmonics lie near 30 kHz, a deep FM index) strays far from that line, and the
// mean along the line then differs from the true one by a function of where the samples fall,
// which folds. Such a step follows a six-point interpolation of the operand instead, cut into
// as many straight pieces as its bend asks for.
#pragma once

/** next() gives, three samples late, the sine averaged under a triangle two samples wide
    centred on the input three samples back: the ramp up along the step before it and the ramp
    down along the step after, each along the interpolated path of its operand. With `wraps`,
    the inputs are a phase that wraps by whole turns, and each step is taken the short way
    round. Zeroed, the state is that of inputs at 0. */
struct TriangleSine
{
    static constexpr int historyLength = 6;
    static constexpr int delay = 3;
    /** Above this second difference (in turns) a step leaves the straight line. */
    static constexpr double straightBend = 0.01;
    static constexpr int mostPieces = 16;

    double history[historyLength] = {};     // the last inputs, oldest first (unwrapped for a phase)
    double sine = 0.0, cosineLessOne = 0.0; // at history[2], where the next step starts
    double ramp = 0.0;                      // the ramp integral of the step that ended there

    double next(double x, bool wraps);

    /** The same state kept in a node's per-voice memory. */
    static constexpr int memoryLength = historyLength + 3;
    void load(const double* memory);
    void store(double* memory) const;
};

/** The number of straight pieces a step from `history[2]` to `history[3]` takes. */
int piecesForBend(const double (&history)[TriangleSine::historyLength]);
/** Where the six-point interpolation through `history` (at -2 .. 3) passes at t in [0, 1]. */
double interpolatedPath(const double (&history)[TriangleSine::historyLength], double t);
