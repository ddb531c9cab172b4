// Twins of the functions that bend audio-rate signals, anti-aliased by their antiderivatives:
// each output is the mean of the function over the straight line from the operand's previous
// sample to this one, (F(x) - F(x_prev)) / (x - x_prev) with F the antiderivative. That mean is
// what a continuous signal gives through a one-sample box filter, so what the function adds
// far above the internal rate is damped before it folds (a drawn G curve is averaged by
// Simpson's rule instead). Clean mode plays them in place of the plain functions at the nodes
// that bend audio (see AudioReach); classic never does. They cost half a sample of delay (a
// whole one for int and sign, three for sines, below) and keep their operands' last samples
// per voice.
#pragma once

#include "formula/dataAnal.h"
#include "formula/TriangleSine.h"

/** The anti-aliased twin of a plain evaluator (sin, cos, min, max, int, sign, G), or null. A sine,
    cosine, int or sign averages over the last two steps under a triangle (a second antiderivative),
    which damps what folds twice as far in decibels as one step does; a sine follows the bend of
    its operand between samples (see TriangleSine), and when its operand holds a wrapping
    phase (`wraps`) it takes each step the short way round. */
Evaluator antiAliasedTwin(Evaluator plain, bool wraps);
/** The plain evaluator of a twin, or the evaluator itself when it is none. */
Evaluator plainOf(Evaluator e);

/** The means themselves, for tests: the function of x averaged from `previous` to `x`. */
double meanSineOfTurns(double previous, double x);
/** The sine averaged under a triangle over the two steps from `beforePrevious` to `x`. */
double meanSineOfTurnsAcross(double beforePrevious, double previous, double x);
/** The triangle-weighted mean over two steps, each taken the short way round. */
double meanSineOfPhaseAcross(double beforePrevious, double previous, double x);
double meanMinimum(double previousA, double previousB, double a, double b);
double meanMaximum(double previousA, double previousB, double a, double b);
double meanTruncation(double previous, double x);
double meanStep(double previous, double x);
/** trunc and the step averaged under a triangle over the two steps from `beforePrevious` to
    `x`, as the int and sign twins play them. */
double meanTruncationAcross(double beforePrevious, double previous, double x);
double meanStepAcross(double beforePrevious, double previous, double x);
