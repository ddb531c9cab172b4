// Node loops built for the machine they run on. The baseline x86-64 build vectorises two doubles
// at a time; a function marked ZIMLA_VECTOR_CLONES is also built for AVX2 (four) and AVX-512
// (eight), and the loader picks the widest the processor has, once, when the library loads.
//
// The clones compute the same samples as the baseline: the render sources are built with
// -ffp-contract=off, so no clone fuses a multiplication and an addition into one rounding, and
// vectorised element-wise IEEE arithmetic rounds as the scalar form does. Everything a marked
// function inlines is built for its clone's instruction set; what it calls out of line (the C
// library's log and pow, say) is the same code for all three.
//
// Sanitizer builds and other compilers get the baseline only.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) &&                 \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && !defined(ZIMLA_NO_VECTOR_CLONES)
#define ZIMLA_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#define ZIMLA_HAS_VECTOR_CLONES 1
#else
#define ZIMLA_VECTOR_CLONES
#define ZIMLA_HAS_VECTOR_CLONES 0
#endif
