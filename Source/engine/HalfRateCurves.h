// Envelope curves at the raised rate. An envelope reads its drawn curve on a log time axis,
// and between two samples of the raised rate both the axis and the table move by far less
// than the rate resolves: every other sample carries all there is. The curve is read there,
// and each sample between two that fall on one straight piece of the table is their mean;
// where a table column lies between them, the sample is read as well.
#pragma once

class CFuncDrawer;

/** out[i] = curve.func(log(scale * time[i] + 1)) over [from, to) for a rising time axis, reading
    the curve at every other sample and at the last, and taking the mean of the two either side
    wherever both lie on one piece of the table. There the logarithm's bend between samples is
    all that differs from reading every sample: below 2e-6 of the piece's rise per unit of the
    log axis in the first milliseconds of a note (at 176.4 kHz), and falling with the square of
    the time since. Audio thread: no allocation. */
void curveOfLogTimeAtHalfRate(const CFuncDrawer& curve, const double* time, double scale, double* out,
                              int from, int to);
