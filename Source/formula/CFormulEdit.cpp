// Usage bytes of a formula slot.
#include "formula/CFormulEdit.h"

#include "formula/FormulaText.h"

// Marks with 0 or 1 which symbols a slot's formula mentions, reading expandedText for the names
// and text for g and h, so both must be current before the call.
void CFormulEdit::setOccurence()
{
    std::fill(std::begin(usage), std::end(usage), 0);
    const struct
    {
        const char* name;
        int base;
    } indexed[] = {{"VCO", usageVco}, {"Y", usageY}, {"WAVE", usageWave},
                   {"G", usageG},     {"X", usageX}, {"ENV", usageEnv}};
    // VCO3 gives k = 2 and sets usage[33]; a name with no digit from 1 to 9 behind it gives -1.
    for (const auto& family : indexed)
        for (int k : find(expandedText, family.name))
            if (k >= 0)
                usage[family.base + k] = 1;

    const char* plain[] = {"vel", "ptb", "mdw", "aft"};
    for (int i = 0; i < 4; ++i)
        usage[usageVel + i] = expandedText.contains(plain[i]) ? 1 : 0;

    // Expansion replaces calls of g and h, so they are looked for in the typed text.
    usage[usageLetterG] = index_of_letter_without_another_letter_before_or_after(text, 'g') >= 0 ? 1 : 0;
    usage[usageLetterH] = index_of_letter_without_another_letter_before_or_after(text, 'h') >= 0 ? 1 : 0;
}
