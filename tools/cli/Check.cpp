// zimla-cli check: compiles a formula into a slot of a fresh sound, as the editor does when the
// user commits it, and prints its type or the message the user would see.
#include "CliSupport.h"
#include "Commands.h"
#include "engine/SoundController.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace zimla_cli
{
namespace
{
// Matches without regard to case, and writes slot only on success, so a refused name leaves the
// caller's slot as it was. Number 0 goes with the three slots that exist once.
bool parseSlot(const std::string& name, FormulaSlot& slot)
{
    const juce::String s = juce::String(name).toLowerCase();
    if (s == "wvfm" || s == "freq" || s == "reso")
    {
        slot = {s == "wvfm"   ? FormulaSlot::waveform
                : s == "freq" ? FormulaSlot::frequency
                              : FormulaSlot::resonance,
                0};
        return true;
    }
    for (const auto& [prefix, kind] : {std::pair{"vco", FormulaSlot::vco}, std::pair{"y", FormulaSlot::y}})
        if (s.startsWith(prefix) && s.length() == (int)std::strlen(prefix) + 1)
        {
            const juce::juce_wchar digit = s.getLastCharacter();
            // Compares characters rather than asking for any digit, which leaves out 0 and digits
            // of other scripts.
            if (digit >= '1' && digit <= '9')
            {
                slot = {kind, (int)(digit - '0')};
                return true;
            }
        }
    return false;
}

// Joins the names of the set bits with blanks in the table's order, for example "Valid S1"; bits
// outside the table are dropped, and no known bit gives an empty string.
std::string flagNames(int flags)
{
    static const std::pair<int, const char*> names[] = {{Valid, "Valid"},
                                                        {S1, "S1"},
                                                        {HighFreq, "HighFreq"},
                                                        {Integer, "Integer"},
                                                        {PositiveOrNull, "PositiveOrNull"},
                                                        {Positive, "Positive"}};
    std::string s;
    for (const auto& [bit, name] : names)
        if (flags & bit)
            s += std::string(s.empty() ? "" : " ") + name;
    return s;
}
} // namespace

// Returns 0 for a formula that compiles, 1 for one that is refused, and failureExit for bad
// arguments or a slot that cannot be opened, so a script can tell a wrong formula from a wrong
// call. The compiler's verdict goes to stdout either way.
int check(int argc, char** argv, int first)
{
    Arguments args(argc, argv, first);
    FormulaSlot slot{FormulaSlot::waveform, 0};
    std::vector<std::string> formulas;
    std::string error;
    while (!args.atEnd())
    {
        const std::string a = args.take();
        std::string name;
        // Everything but --slot counts as a formula, so one that begins with a minus sign needs no
        // escape. A repeated --slot replaces the earlier one.
        if (a != "--slot")
            formulas.push_back(a);
        else if (!args.valueOf(a, name, error))
            return fail(error);
        else if (!parseSlot(name, slot))
            return fail("unknown slot " + quote(name) + " (wvfm, freq, reso, vco1..vco9 or y1..y9)");
    }
    if (formulas.size() != 1)
        return fail("check takes one FORMULA (quote it if it holds blanks)");

    // Declared first and therefore destroyed last: JUCE must outlive the engine, and the engine
    // must outlive the sound that refers to it.
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto engine = SoundController::createEngine();
    SoundController sound(*engine);
    if (slot.kind == FormulaSlot::vco || slot.kind == FormulaSlot::y)
    {
        // A VCO or Y slot exists only while a formula reads it: the waveform reads it, through
        // sin, which takes any value, phases included.
        const juce::String symbol =
            juce::String(slot.kind == FormulaSlot::vco ? "VCO" : "Y") + juce::String(slot.number);
        sound.setFormula({FormulaSlot::waveform}, "sin(" + symbol + ")");
        if (!sound.slotExists(slot))
            return fail("cannot open slot " + symbol.toStdString());
    }

    // For vco3 the waveform is "sin(VCO3)" by now, so this fills a slot that is already open.
    if (!sound.setFormula(slot, textFromArgument(formulas[0])))
    {
        std::printf("%s\n", sound.takeCompileMessage().toRawUTF8());
        return 1;
    }
    std::printf("ok %s\n", flagNames(sound.formulaTypeFlags(slot)).c_str());
    return 0;
}
} // namespace zimla_cli
