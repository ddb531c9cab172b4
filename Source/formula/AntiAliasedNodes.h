// Twins of the functions that bend audio-rate signals, anti-aliased by their antiderivatives:
// each output is the mean of the function over the straight line from the operand's previous
// sample to this one, (F(x) - F(x_prev)) / (x - x_prev) with F the antiderivative. That mean is
// what a continuous signal gives through a one-sample box filter, so what the function adds
// far above the internal rate is damped before it folds. The clean output stage plays them in
// place of the plain functions at the nodes that bend audio (see AudioReach); classic never
// does. They cost half a sample of delay (one for the sine of audio, below) and keep their
// operands' last samples per voice.
#pragma once

#include "formula/dataAnal.h"

/** The anti-aliased twin of a plain evaluator (sin, cos, min, max, int, sign), or null. A sine
    or cosine whose operand holds a wrapping phase (`wraps`) takes each step the short way
    round and averages over one step; one of any other audio averages over two steps under a
    triangle (a second antiderivative), which damps what folds twice as far in decibels: a
    sine of a wave with a sharp edge, as in a synced sound, sweeps through many turns at the
    edge. */
Evaluator antiAliasedTwin(Evaluator plain, bool wraps);
/** The plain evaluator of a twin, or the evaluator itself when it is none. */
Evaluator plainOf(Evaluator e);

/** The means themselves, for tests: the function of x averaged from `previous` to `x`. */
double meanSineOfTurns(double previous, double x);
/** The sine averaged under a triangle over the two steps from `beforePrevious` to `x`. */
double meanSineOfTurnsAcross(double beforePrevious, double previous, double x);
/** The sine averaged over the step taken the short way round. */
double meanSineOfPhase(double previous, double x);
double meanMinimum(double previousA, double previousB, double a, double b);
double meanMaximum(double previousA, double previousB, double a, double b);
double meanTruncation(double previous, double x);
double meanStep(double previous, double x);
