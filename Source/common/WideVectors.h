// Loops that the compiler vectorises run wider on machines that have AVX2: a function marked
// ZIMLA_WIDE_VECTORS is built twice, for the baseline instruction set and for AVX2, and the
// loader picks the one the machine runs. Only AVX2 is added, not FMA, so that no multiply and
// add is fused: both builds compute the same samples. The sanitizer builds, and compilers or
// platforms without function clones, keep the one baseline build.
#pragma once

#if defined(__x86_64__) && defined(__ELF__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define ZIMLA_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define ZIMLA_WIDE_VECTORS
#endif
