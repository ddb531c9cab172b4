// Names for the entries of the compiler's vocabulary tables (Anal's lists, filled in
// Vocabulary.cpp): code that asks "is this node a cos?" says so instead of indexing a table.
//
// The compiler keeps French words in its names; a short glossary:
//   Anal        analysis: the compiler; as a suffix (cosAnal, rdmAnal) the evaluator of one
//               kind of node
//   binaire     taking two arguments: min(a, b), max(a, b)
//   unaire      taking one argument: dec(x), int(x), sign(x), cos(x), sin(x), log(x)
//   zeroaire    taking none: a plain symbol (f, vel, t0, ...)
//   ...Indexed  a numbered family: VCOk, ENVk, Yk, Xk, rdmk (zeroaire), WAVEk(x), Gk(x) (unaire)
//   Pointeur    pointer: the ...PointeurAnalList tables hold the evaluators
//   Func        the name as typed: the ...FuncList tables hold the texts
//   dec         the decimal (fractional) part
#pragma once

/** binairePointeurAnalList */
enum BinaryFunction : int
{
    minFunction,
    maxFunction,
    binaryFunctionCount
};

/** unaireFuncList, unairePointeurAnalList, unaireFuncFlagList */
enum UnaryFunction : int
{
    decFunction,
    intFunction,
    signFunction,
    cosFunction,
    sinFunction,
    logFunction,
    unaryFunctionCount
};

/** zeroaireFuncList, zeroairePointeurAnalList and the other zeroaire...List tables */
enum PlainSymbol : int
{
    frequencySymbol,  // f
    velocitySymbol,   // vel
    t0Symbol,         // t0: since the note started; in monophonic rendering, the key
    t1Symbol,         // t1: the engine's running time
    lfoSymbol,        // LFO: position in the host's bar
    tSymbol,          // t: since the note started; in monophonic rendering, the phrase
    aftertouchSymbol, // aft
    modWheelSymbol,   // mdw
    keyTrackSymbol,   // ktr
    pitchBendSymbol,  // ptb
    noiseSymbol,      // noise
    slideSymbol,      // sld: controller 74, per note with MPE
    plainSymbolCount
};

/** zeroaireIndexedFuncList, zeroaireIndexedPointeurAnalList and the other zeroaireIndexed
    tables (the buffer allocators stop before rdm, which needs none) */
enum IndexedSymbol : int
{
    vcoSymbol,
    envelopeSymbol,
    ySymbol,
    sliderSymbol,
    randomSymbol,
    indexedSymbolCount
};

/** unaireIndexedPointeurAnalList */
enum IndexedFunction : int
{
    waveFunction,  // WAVEk(x)
    curveFunction, // Gk(x)
    indexedFunctionCount
};
