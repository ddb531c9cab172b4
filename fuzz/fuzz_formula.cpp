// Any text into any formula slot: a message or a formula that renders.
#include "engine/SoundController.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static EnginePtr engine = SoundController::createEngine();
    static SoundController sound = []
    {
        SoundController door(*engine);
        door.prepareToPlay(44100.0, 64);
        return door;
    }();
    if (size < 1)
        return 0;
    // 0 waveform, 1 cutoff, 2 resonance, 3..11 VCO1..9, 12..20 Y1..9. A VCO or Y slot exists only
    // while a formula reads it, so the waveform first reads the chosen one.
    const int which = data[0] % 21;
    const FormulaSlot slot = which == 0   ? FormulaSlot{FormulaSlot::waveform}
                             : which == 1 ? FormulaSlot{FormulaSlot::frequency}
                             : which == 2 ? FormulaSlot{FormulaSlot::resonance}
                             : which < 12 ? FormulaSlot{FormulaSlot::vco, which - 2}
                                          : FormulaSlot{FormulaSlot::y, which - 11};
    if (!sound.slotExists(slot))
        sound.setFormula({FormulaSlot::waveform}, juce::String("sin(") +
                                                      (slot.kind == FormulaSlot::vco ? "VCO" : "Y") +
                                                      juce::String(slot.number) + ")");
    if (!sound.slotExists(slot))
        return 0;
    // Formula texts reach the engine as valid text (the editor, and the preset reader, which
    // replaces malformed bytes); raw bytes would be misread by the string class itself.
    if (!juce::CharPointer_UTF8::isValidString((const char*)data + 1, (int)size - 1))
        return 0;
    const juce::String text = juce::String::fromUTF8((const char*)data + 1, (int)size - 1);
    FormulaRefusal why;
    if (!sound.setFormula(slot, text, &why))
        // The refusal told where the user typed it: the blamed part lies inside the text.
        if (why.position > text.length() || why.position + why.length > text.length())
            __builtin_trap();
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
    sound.processBlock(buffer, midi);
    return 0;
}
