// Any text into any formula slot: a message or a formula that renders.
#include "engine/ZimlaAudioProcessor.h"
#include "formula/FormulaRefusal.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ZimlaAudioProcessor* processor = []
    {
        auto* p = new ZimlaAudioProcessor();
        p->prepareToPlay(44100.0, 64);
        return p;
    }();
    if (size < 1)
        return 0;
    // 0 waveform, 1 cutoff, 2 resonance, 3..11 VCO1..9, 12..20 Y1..9. A VCO or Y slot exists only
    // while a formula reads it, so the waveform first reads the chosen one.
    const int which = data[0] % 21;
    const int slotIndex = which - 3;
    if (slotIndex >= 0 && processor->sound().slotFor(slotIndex) == nullptr)
        processor->setFormula(processor->sound().waveform(), -1,
                              juce::String("sin(") + (slotIndex < 9 ? "VCO" : "Y") +
                                  juce::String(slotIndex % 9 + 1) + ")");
    CFormulEdit* slot = which == 0   ? processor->sound().waveform()
                        : which == 1 ? processor->sound().frequency()
                        : which == 2 ? processor->sound().resonance()
                                     : processor->sound().slotFor(slotIndex);
    if (slot == nullptr)
        return 0;
    // Formula texts reach the engine as valid text (the editor, and the preset reader, which
    // replaces malformed bytes); raw bytes would be misread by the string class itself.
    if (!juce::CharPointer_UTF8::isValidString((const char*)data + 1, (int)size - 1))
        return 0;
    const juce::String text = juce::String::fromUTF8((const char*)data + 1, (int)size - 1);
    if (!processor->setFormula(slot, which < 3 ? -1 : slotIndex, text))
    {
        // The refusal told where the user typed it: the blamed part lies inside the text.
        const ParseRefusal why = describeRefusal(text, processor->sound().pattern(true),
                                                 processor->sound().pattern(false), processor);
        if (why.position > text.length() || why.position + why.length > text.length())
            __builtin_trap();
    }
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
    processor->processBlock(buffer, midi);
    return 0;
}
