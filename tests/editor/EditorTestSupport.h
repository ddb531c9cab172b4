// Helpers of the editor tests: mouse gestures sent to a component as JUCE would deliver them,
// and an engine with the editor on it.
#pragma once

#include "GuiTestSupport.h"

#include "editor/ZimlaAudioProcessorEditor.h"
#include "plugin/EngineAccess.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <ostream>

namespace juce
{
// Test failures show texts as texts.
inline void PrintTo(const String& text, std::ostream* os)
{
    *os << '"' << text << '"';
}
} // namespace juce

namespace editor_test
{
using namespace gui_test;

inline juce::MouseEvent mouseEvent(juce::Component& c, juce::Point<int> at, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                            at.toFloat(), now, 1, false);
}

inline void press(juce::Component& c, juce::Point<int> at,
                  juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
{
    c.mouseDown(mouseEvent(c, at, mods));
}

inline void drag(juce::Component& c, juce::Point<int> at,
                 juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
{
    c.mouseDrag(mouseEvent(c, at, mods));
}

// JUCE reports the buttons that were down before the release.
inline void release(juce::Component& c, juce::Point<int> at,
                    juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
{
    c.mouseUp(mouseEvent(c, at, mods));
}

// A click as the mouse gives it: press and release at the centre. The component must be showing.
inline void click(juce::Component& c,
                  juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
{
    const auto centre = c.getLocalBounds().getCentre();
    press(c, centre, mods);
    release(c, centre, mods);
}

/** What the mouse finds at `at` in `holder`: the control itself or a part of it. */
inline bool hits(juce::Component& holder, juce::Point<int> at, juce::Component& control)
{
    auto* found = holder.getComponentAt(at);
    return found != nullptr && (found == &control || control.isParentOf(found));
}

// The factory preset of that name, or -1.
inline int factoryIndex(const juce::String& name)
{
    for (int i = 0; i < 200; ++i)
    {
        juce::String n;
        int category = 0;
        if (!SoundController::presetNameAndCategory({true, i}, n, category))
            return -1;
        if (n == name)
            return i;
    }
    return -1;
}

// An engine playing a factory preset, and the editor on it.
struct EditedSound
{
    explicit EditedSound(const juce::String& preset = "Empty")
        : engine(createZimlaProcessor()), sound(engineOf(*engine))
    {
        engine->prepareToPlay(44100.0, 512);
        load(preset);
        editor = std::make_unique<ZimlaAudioProcessorEditor>(*engine);
    }
    ~EditedSound()
    {
        editor.reset();
        engine->releaseResources();
    }
    void load(const juce::String& preset)
    {
        const int index = factoryIndex(preset);
        EXPECT_GE(index, 0) << preset;
        sound.loadPreset({true, index});
    }
    // The sound changed behind the editor's back: the editor shows it.
    void refresh() { editor->sendProcessorParamsToEditor(); }
    // Buttons only take clicks while they are on the screen.
    void showOnDesktop()
    {
        editor->addToDesktop(0);
        editor->setVisible(true);
    }
    // The steps the editor can undo.
    int undoSteps() const { return editor->getUndoDescriptions().size(); }

    std::unique_ptr<juce::AudioProcessor> engine;
    SoundController sound;
    std::unique_ptr<ZimlaAudioProcessorEditor> editor;
};
} // namespace editor_test
