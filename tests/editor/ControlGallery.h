// Two pictures to judge the look by eye: every kind of control in each of its states on the
// plate, and the editor's controls at their places with the title, the captions and the large
// curve layout (with a sample curve drawn as the curve editor draws it).
#pragma once

#include "editor/EditorFonts.h"
#include "editor/LydLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class GalleryPlate : public juce::Component
{
public:
    GalleryPlate();
    ~GalleryPlate() override;
    void paint(juce::Graphics&) override;

protected:
    template <typename C>
    C& add(C* c, juce::Rectangle<int> bounds)
    {
        owned.add(c);
        addAndMakeVisible(c);
        c->setBounds(bounds);
        return *c;
    }
    juce::Label& legend(const juce::String& text, juce::Rectangle<int> bounds, float height = 10.0f,
                        bool bold = false);
    // The set-up of a formula field: white text, editable, black text editor.
    static void makeFormulaField(juce::Label&, float fontHeight, const juce::String& text);

    juce::Image plate;
    LydLookAndFeel look;
    PlainLookAndFeel plainLook;
    juce::OwnedArray<juce::Component> owned;
};

// Every control kind in every state, one row per kind, each state named under it.
class StatesGallery : public GalleryPlate
{
public:
    StatesGallery();
};

// The editor's controls at their places, as after a preset load in "monopoly" mode.
class EditorMockup : public GalleryPlate
{
public:
    EditorMockup();
    void paint(juce::Graphics&) override;
    void paintOverChildren(juce::Graphics&) override;
};
