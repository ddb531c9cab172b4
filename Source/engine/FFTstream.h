// In-place radix-2 complex FFT used to band-limit the wave tables.
#pragma once

#include <vector>

struct complex
{
    double re;
    double im;
};

class FFTstream
{
public:
    /** Transforms 2^log2Size points in place. The forward transform is unscaled; the inverse
        runs the other way and divides by the size, so forward then inverse is the identity.
        Not for the audio thread: it may (re)build the twiddle cache. */
    void FFT(int log2Size, complex* data, bool inverse);

private:
    int cachedLog2Size = -1;
    std::vector<complex> twiddles; // e^(-2 pi i k / N), k < N/2
};
