// Test helper: a formula compiled against a prepared processor, with its buffers allocated,
// evaluated voice by voice over ranges.
#pragma once

#include "engine/ZimlaEngine.h"

#include <memory>

struct CompiledFormula
{
    CompiledFormula(ZimlaEngine& p, const char* text, int length = 0) : anal(std::make_unique<Anal>(text, &p))
    {
        allocate(p, length);
    }

    void allocate(ZimlaEngine& p, int length = 0)
    {
        for (int i = 0; i < anal->nodeCount; ++i)
            anal->nodes[i].allocator(&p, &anal->nodes[i], length);
    }

    bool ok() const { return anal->typeFlags != 0; }
    void eval(int voice, int first, int end) { anal->evaluate(voice, first, end); }
    const double* out(int voice = 0) const { return anal->root()->outputs[voice]; }
    double value(int i = 0, int voice = 0)
    {
        eval(voice, 0, i + 1);
        return out(voice)[i];
    }

    std::unique_ptr<Anal> anal;
};

/** A processor prepared at 44 100 Hz with 512-sample host blocks (1024 internal samples). */
struct PreparedProcessor
{
    PreparedProcessor(double rate = 44100.0, int block = 512) { p.prepareToPlay(rate, block); }
    ZimlaEngine p;
};
