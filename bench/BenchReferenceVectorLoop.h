// The reference patch as a compiled DSP language builds it in its fastest mode: the same maths
// as the bench's per-sample native loop, but computed stage by stage over blocks of 32 frames,
// each stage into an array of its own, so that every stage without a recursion is a vector
// loop. Its source file alone is built with -O3 -march=native -ffast-math (bench/CMakeLists.txt).
// This header holds plain data only: the engine's headers stay out of that file, so that no
// inline engine code is built there with those flags and taken for the engine's own.
#pragma once

namespace reference_vector_loop
{
constexpr int framesPerVector = 32;

/** What the patch reads: the drawn ramp's band-limited tables and the envelope curve's table. */
struct Patch
{
    int tableSize = 0; // a power of two
    const double* envelope = nullptr;
    int envelopeLast = 0; // index of the envelope table's last entry
    double envelopeXMin = 0.0, envelopeXMax = 1.0;
    double rate = 88200.0;
    float rateSquared = 0.0f; // in single precision, as the engine's filter takes it
};

/** One held key: its three oscillators' steps and tables, their phases, the note time and the
    filter's two outputs. */
struct Voice
{
    double step[3] = {};
    const double* table[3] = {};
    double phase[3] = {0.1, 0.4, 0.7};
    double time = 0.0, y1 = 0.0, y2 = 0.0;
};

/** Adds `frames` samples of every voice into mix (which it zeroes first); `time` is the
    absolute time of the first sample and moves on by the block. */
void renderBlock(const Patch& patch, Voice* voices, int voiceCount, double& time, double* mix, int frames);
} // namespace reference_vector_loop
