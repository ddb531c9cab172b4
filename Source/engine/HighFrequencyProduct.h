// The high-frequency product: each operand goes through the same cascade of six two-pole
// low-pass sections (a twelve-pole Butterworth at 138 000 rad/s) before they are multiplied,
// so that the product of two audio-rate signals does not fold its sum frequencies back. The
// classic form runs the sections at the host rate's constants, as the engine always did; the
// clean form designs them for the internal rate as state-variable sections. No JUCE; the
// renderer of a voice calls it for its own node memories.
#pragma once

struct HighFrequencyProduct
{
    static constexpr double omega2 = 1.9044e10; // 138 000^2 rad^2/s^2
    static const double damping[6];             // 2 * 138 000 * cos((2k - 1) pi / 24), k = 1..6
    static constexpr double limit2 = 0.9;       // stability bound of a two-pole section

    /** out[i] = a[i] * b[i] after the cascade, over [first, end), with the constants of a host
        rate given in single precision, as the engine always took it. `state` holds each
        section's last three outputs per operand ([section][operand][ring]); `ring` is where
        they stand. */
    static void classic(double (*state)[2][3], int& ring, const double* a, const double* b, double* out,
                        int first, int end, float hostRate);
    /** The same product with the sections designed for `internalRate`; each section's two
        integrator states are the first two of its ring. */
    static void clean(double (*state)[2][3], const double* a, const double* b, double* out, int first,
                      int end, double internalRate);
};
