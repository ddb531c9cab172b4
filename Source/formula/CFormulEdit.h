// A formula slot of a sound: the typed text, its expansion, the last committed texts, which
// symbols it uses, whether it may be held per range, and its compiled formula.
#pragma once

#include "formula/Anal.h"

#include <juce_core/juce_core.h>

#include <memory>

class CFormulEdit
{
public:
    explicit CFormulEdit(const juce::String& initialText = "0") : text(initialText), savedText(initialText) {}

    /** Recomputes `usage` from the texts. */
    void setOccurence();

    // Byte positions in `usage`.
    static constexpr int usageVel = 0, usagePtb = 1, usageMdw = 2, usageAft = 3;
    static constexpr int usageG = 4, usageWave = 13, usageEnv = 22, usageVco = 31, usageY = 40, usageX = 49;
    static constexpr int usageLetterG = 58, usageLetterH = 59;

    juce::String text;
    juce::String expandedText;
    juce::String savedText;
    juce::String savedExpandedText;
    unsigned char usage[60] = {};
    bool allSameTime = true;
    std::unique_ptr<Anal> anal;
};
