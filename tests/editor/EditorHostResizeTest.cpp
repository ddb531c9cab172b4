// A plug-in's host resizing the editor: the window's size becomes the zoom, with the layout's
// aspect and between 75 and 200 %, the drawing fills the window without passing it, a click
// finds each control at its scaled place, the zoom is kept in the host state to the pixel, and
// the steps work on from a dragged size. The application's editor is not resizable.
#include "EditorTestSupport.h"

#include "editor/EditorLayout.h"

#include <cmath>

using namespace editor_test;

namespace
{
/** The host's window around a plug-in's editor, resized as JUCE's wrappers do it: VST3 gives the
    editor the window's size in the editor's (zoomed) units, LV2 the same through the editor's
    constrainer. An editor whose drawn size changes asks the host for that size, which this host
    grants, as a VST3 host answers resizeView. */
struct HostWindow : juce::Component
{
    enum class Wrapper
    {
        vst3,
        lv2
    };

    HostWindow(juce::AudioProcessorEditor& e, Wrapper w) : editor(e), wrapper(w)
    {
        addAndMakeVisible(editor);
        editor.setTopLeftPosition(0, 0);
        setSize(editor.getBoundsInParent().getWidth(), editor.getBoundsInParent().getHeight());
        setVisible(true); // the mouse finds only what is visible
    }
    ~HostWindow() override { removeChildComponent(&editor); }

    void resized() override
    {
        const juce::ScopedValueSetter<bool> resizing(resizingEditor, true);
        const auto inEditorUnits = editor.getLocalArea(this, getLocalBounds());
        if (wrapper == Wrapper::vst3)
            editor.setBounds(inEditorUnits.withPosition(0, 0));
        else
            editor.setBoundsConstrained({inEditorUnits.getWidth(), inEditorUnits.getHeight()});
    }
    void childBoundsChanged(juce::Component*) override
    {
        if (!resizingEditor)
            setSize(editor.getBoundsInParent().getWidth(), editor.getBoundsInParent().getHeight());
    }

    juce::AudioProcessorEditor& editor;
    Wrapper wrapper;
    bool resizingEditor = false;
};

/** An engine and its editor as a plug-in host makes them. */
std::unique_ptr<EditedSound> editedInPlugin(const juce::String& preset = "Space Invaders Lead")
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_VST3);
    auto made = std::make_unique<EditedSound>(preset);
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    return made;
}

juce::Rectangle<int> drawn(const juce::Component& editor)
{
    return editor.getBoundsInParent();
}

/** What the host reads from the editor's constrainer, in its window's pixels. */
struct Limits
{
    juce::Rectangle<float> smallest, largest;
    double aspect;
};

Limits limitsOf(juce::AudioProcessorEditor& editor, juce::Component& window)
{
    const auto* c = editor.getConstrainer();
    const auto inWindow = [&](int w, int h)
    { return window.getLocalArea(&editor, juce::Rectangle<float>((float)w, (float)h)); };
    return {inWindow(c->getMinimumWidth(), c->getMinimumHeight()),
            inWindow(c->getMaximumWidth(), c->getMaximumHeight()), c->getFixedAspectRatio()};
}
} // namespace

TEST(EditorHostResize, TheHostsWindowSizeBecomesTheZoomAndTheSessionKeepsIt)
{
    using Wrapper = HostWindow::Wrapper;
    const struct
    {
        const char* what;
        Wrapper wrapper;
        float hostScale;
        int width, height;
        double zoom;        // percent
        int drawnW, drawnH; // the editor's size in the window
    } cases[] = {
        {"1.3 times", Wrapper::vst3, 1.0f, 1664, 743, 130.0, 1664, 743},
        {"1.75 times", Wrapper::lv2, 1.0f, 2240, 1000, 175.0, 2240, 1000},
        {"1.3 times on a screen of density 2", Wrapper::vst3, 2.0f, 3328, 1485, 130.0, 3328, 1485},
        {"too wide", Wrapper::vst3, 1.0f, 2000, 600, 100.0 * 599.99 / 571, 1345, 600},
        {"too tall", Wrapper::lv2, 1.0f, 1400, 1000, 100.0 * 1399.99 / 1280, 1400, 625},
        {"beyond the largest", Wrapper::vst3, 1.0f, 3200, 1428, 200.0, 2560, 1142},
        {"below the smallest", Wrapper::lv2, 1.0f, 640, 286, 75.0, 960, 429},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto s = editedInPlugin();
        auto& editor = *s->editor;
        ASSERT_TRUE(editor.isResizable());
        editor.setScaleFactor(c.hostScale);
        HostWindow window(editor, c.wrapper);
        window.setSize(c.width, c.height);

        EXPECT_NEAR(editor.zoom(), c.zoom, 0.01);
        EXPECT_EQ(editor.getLocalBounds(), juce::Rectangle<int>(EditorLayout::width, EditorLayout::height));
        EXPECT_EQ(drawn(editor), juce::Rectangle<int>(c.drawnW, c.drawnH));
        EXPECT_FLOAT_EQ(s->sound.editorZoom(), (float)editor.zoom());

        // The host's limits and aspect, read in its window's pixels, stay the layout's at 75 and
        // 200 % whatever the zoom (within one zoomed unit, the limits being whole units).
        const auto limits = limitsOf(editor, window);
        const float unit = c.hostScale * (float)editor.zoom() / 100.0f;
        EXPECT_DOUBLE_EQ(limits.aspect, 1280.0 / 571.0);
        EXPECT_NEAR(limits.smallest.getWidth(), 960.0f * c.hostScale, unit);
        EXPECT_NEAR(limits.smallest.getHeight(), 428.25f * c.hostScale, unit);
        EXPECT_NEAR(limits.largest.getWidth(), 2560.0f * c.hostScale, unit);
        EXPECT_NEAR(limits.largest.getHeight(), 1142.0f * c.hostScale, unit);
        EXPECT_GE(limits.smallest.getWidth(), 960.0f * c.hostScale - 0.01f);
        EXPECT_LE(limits.largest.getWidth(), 2560.0f * c.hostScale + 0.01f);

        // A click where a control is drawn finds it.
        const double z = c.hostScale * editor.zoom() / 100.0;
        for (juce::Component* control :
             {(juce::Component*)&editor.nextButton, (juce::Component*)&editor.presetBox,
              (juce::Component*)&editor.scopeToggle, (juce::Component*)&editor.undoButton})
        {
            const auto centre = control->getBounds().getCentre();
            const juce::Point<int> scaled((int)std::lround(centre.x * z), (int)std::lround(centre.y * z));
            EXPECT_TRUE(hits(window, scaled, *control)) << control->getName() << " at " << scaled.toString();
        }

        // The session reopens at the size the user left.
        juce::MemoryBlock state;
        s->engine->getStateInformation(state);
        auto reopened = editedInPlugin();
        reopened->editor.reset();
        reopened->engine->setStateInformation(state.getData(), (int)state.getSize());
        reopened->editor = std::make_unique<ZimlaAudioProcessorEditor>(*reopened->engine);
        reopened->editor->setScaleFactor(c.hostScale);
        EXPECT_EQ(drawn(*reopened->editor), drawn(editor));
    }
}

TEST(EditorHostResize, TheStepsWorkOnFromADraggedSizeAndTheHostsAnswerKeepsThem)
{
    auto s = editedInPlugin();
    auto& editor = *s->editor;
    HostWindow window(editor, HostWindow::Wrapper::vst3);
    window.setSize(1664, 743);
    ASSERT_NEAR(editor.zoom(), 130.0, 0.01);

    const struct
    {
        void (ZimlaAudioProcessorEditor::*step)();
        int to;
    } steps[] = {{&ZimlaAudioProcessorEditor::zoomIn, 150},
                 {&ZimlaAudioProcessorEditor::zoomOut, 125},
                 {&ZimlaAudioProcessorEditor::zoomIn, 150},
                 {&ZimlaAudioProcessorEditor::resetZoom, 100}};
    for (const auto& c : steps)
    {
        (editor.*c.step)();
        // The host grants the step's size; the editor keeps the step itself, not the zoom that
        // would fill the rounded window.
        EXPECT_EQ(editor.zoom(), c.to);
        EXPECT_EQ(window.getWidth(), (1280 * c.to + 99) / 100);
        EXPECT_EQ(window.getHeight(), (571 * c.to + 99) / 100);
    }
    // A size within half a percent of a step counts as the step: the next one is a real change.
    window.setSize(1601, 715);
    EXPECT_NEAR(editor.zoom(), 125.08, 0.01);
    editor.zoomOut();
    EXPECT_EQ(editor.zoom(), 100);
}

TEST(EditorHostResize, TheApplicationsEditorKeepsItsZoomWhateverItsWindow)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    EditedSound s("Space Invaders Lead");
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    auto& editor = *s.editor;
    EXPECT_FALSE(editor.isResizable());
    // Its window decides nothing: the window follows the editor.
    juce::Component window;
    window.addAndMakeVisible(editor);
    window.setSize(1664, 743);
    EXPECT_EQ(editor.zoom(), 100);
    EXPECT_EQ(drawn(editor), juce::Rectangle<int>(1280, 571));
    window.removeChildComponent(&editor);
}

TEST(EditorHostResize, APictureOfTheEditorAtADraggedSize)
{
    auto s = editedInPlugin();
    HostWindow window(*s->editor, HostWindow::Wrapper::vst3);
    window.setSize(1664, 743);
    EXPECT_TRUE(writePng(window.createComponentSnapshot(window.getLocalBounds(), true, 1.0f),
                         "editor-host-resized-130.png"));
}
