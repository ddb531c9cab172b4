// Iterative radix-2 FFT with a twiddle cache for the last size used.
#include "engine/FFTstream.h"

#include <cmath>
#include <utility>

// Reorders the points by bit-reversed index, then merges ever longer transforms in log2Size
// passes, all inside the caller's array, which must hold 2^log2Size elements. The twiddles persist
// between calls and are rebuilt when the size changes, so two threads must not share one object.
void FFTstream::FFT(int log2Size, complex* data, bool inverse)
{
    if (log2Size < 0 || log2Size > 30 || data == nullptr)
        return;
    const int n = 1 << log2Size;
    if (cachedLog2Size != log2Size)
    {
        twiddles.resize((size_t)std::max(1, n / 2));
        for (int k = 0; k < n / 2; ++k)
        {
            const double a = -2.0 * M_PI * k / n;
            twiddles[(size_t)k] = {std::cos(a), std::sin(a)};
        }
        cachedLog2Size = log2Size;
    }

    for (int i = 1, j = 0; i < n; ++i) // bit-reversal permutation
    {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // j is i with its bits reversed (for n = 8: 4, 2, 6, 1, ...); swapping only when i < j
        // keeps the second visit from undoing the first.
        if (i < j)
            std::swap(data[i], data[j]);
    }

    const double sign = inverse ? -1.0 : 1.0;
    for (int len = 2; len <= n; len <<= 1)
    {
        const int half = len >> 1;
        // Shorter lengths step through the table built for n: with n = 8 and len = 4, entries 0
        // and 2.
        const int stride = n / len;
        for (int start = 0; start < n; start += len)
            for (int k = 0; k < half; ++k)
            {
                const complex w = twiddles[(size_t)(k * stride)];
                const double wr = w.re, wi = sign * w.im;
                complex& a = data[start + k];
                complex& b = data[start + k + half];
                const double br = b.re * wr - b.im * wi;
                const double bi = b.re * wi + b.im * wr;
                // b goes first because both results need the old a.
                b = {a.re - br, a.im - bi};
                a = {a.re + br, a.im + bi};
            }
    }

    if (inverse)
        for (int i = 0; i < n; ++i)
        {
            data[i].re /= n;
            data[i].im /= n;
        }
}
