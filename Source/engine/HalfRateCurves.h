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
    all that differs from reading every sample: the axis strays from the straight line between
    two read samples by (h scale)^2 / (2 (scale t + 1)^2) for samples h apart, 6e-8 at a note's
    start at 176.4 kHz with the envelopes' scale, times the piece's slope. Audio thread: no
    allocation. */
void curveOfLogTimeAtHalfRate(const CFuncDrawer& curve, const double* time, double scale, double* out,
                              int from, int to);
