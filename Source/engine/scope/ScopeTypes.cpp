/*
 * Builds the short texts that name probe points and formula slots, and the message of a guard
 * report, which puts the slot's name in front of the voice and note.
 */
#include "engine/scope/ScopeTypes.h"

juce::String ProbePoint::name() const
{
    switch (kind)
    {
        case vcoPhase:
            return "VCO" + juce::String(number);
        case y:
            return "Y" + juce::String(number);
        case waveform:
            return "WVFM";
        case filter:
            return "filter";
        case output:
            return "output";
        case off:
            return {};
    }
    // Reached only if kind holds a value outside the enum; the result is then empty, as for off.
    return {};
}

juce::String slotName(FormulaSlot slot)
{
    switch (slot.kind)
    {
        case FormulaSlot::vco:
            return "VCO" + juce::String(slot.number);
        case FormulaSlot::y:
            return "Y" + juce::String(slot.number);
        case FormulaSlot::frequency:
            return "FREQ";
        case FormulaSlot::resonance:
            return "RESO";
        case FormulaSlot::waveform:
            return "WVFM";
    }
    // A kind outside the enum is named like the waveform slot.
    return "WVFM";
}

juce::String GuardTrip::message() const
{
    const juce::String who = slot ? slotName(*slot) : juce::String("The filter");
    return who + " produced a non-number (voice " + juce::String(voice + 1) + ", MIDI " + juce::String(note) +
           ")";
}
