// The editor's zoom: each step draws the fixed layout larger or smaller as a whole, a click finds
// the control under it at its scaled place, the title's menu and the steps up and down, the
// zoom kept in the host state, and the desktop's scale read from the X resources.
#include "EditorTestSupport.h"

#include "editor/EditorArtwork.h"

#include <cmath>

using namespace editor_test;

/** Sets the X resources on the test's X server (null removes them); XResources.cpp. */
bool setXResources(const char* text);

TEST(EditorZoom, AStepScalesTheEditorAsAWholeAndAClickFindsTheControlAtItsScaledPlace)
{
    EditedSound s("Space Invaders Lead");
    auto& editor = *s.editor;
    EXPECT_EQ(editor.zoom(), 100); // no Xft.dpi on the test's X server
    juce::Component holder;
    holder.addAndMakeVisible(editor);
    holder.setSize(2600, 1200);
    holder.setVisible(true); // the mouse finds only what is visible

    for (const int percent : {150, 200})
    {
        const double z = percent / 100.0;
        editor.setZoom(percent);
        EXPECT_EQ(editor.zoom(), percent);
        // The layout stays, the drawing grows.
        EXPECT_EQ(editor.getLocalBounds(), juce::Rectangle<int>(0, 0, 1280, 571));
        const auto drawn = editor.getBoundsInParent();
        EXPECT_EQ(drawn.getWidth(), (int)std::ceil(1280 * z)) << percent;
        EXPECT_EQ(drawn.getHeight(), (int)std::ceil(571 * z)) << percent;

        for (juce::Component* control :
             {(juce::Component*)&editor.nextButton, (juce::Component*)&editor.undoButton,
              (juce::Component*)&editor.presetBox, (juce::Component*)&editor.scopeToggle})
        {
            const auto centre = control->getBounds().getCentre();
            const auto scaled = holder.getLocalPoint(control, control->getLocalBounds().getCentre());
            EXPECT_NEAR(scaled.x, centre.x * z, 1.0) << control->getName() << " at " << percent;
            EXPECT_NEAR(scaled.y, centre.y * z, 1.0) << control->getName() << " at " << percent;
            EXPECT_TRUE(hits(holder, scaled, *control))
                << control->getName() << " at " << percent << ": "
                << (holder.getComponentAt(scaled) ? holder.getComponentAt(scaled)->getName()
                                                  : juce::String("nothing"))
                << " " << scaled.toString();
            // Where the control was at 100 %, another part of the editor is now.
            if (centre.x > 100)
                EXPECT_FALSE(hits(holder, centre, *control)) << control->getName() << " at " << percent;
        }
        // A click where the scope switch is drawn switches it.
        const auto at =
            holder.getLocalPoint(&editor.scopeToggle, editor.scopeToggle.getLocalBounds().getCentre());
        auto* target = holder.getComponentAt(at);
        ASSERT_NE(target, nullptr);
        const bool before = editor.scopeToggle.getToggleState();
        click(*target);
        EXPECT_NE(editor.scopeToggle.getToggleState(), before) << percent;
        if (editor.scopeToggle.getToggleState())
            click(*target);

        holder.setSize(drawn.getWidth(), drawn.getHeight());
        EXPECT_TRUE(writePng(holder.createComponentSnapshot(holder.getLocalBounds(), true, 1.0f),
                             "editor-zoom-" + juce::String(percent) + ".png"));
        holder.setSize(2600, 1200);
    }
    holder.removeChildComponent(&editor);
}

TEST(EditorZoom, StepsTheMenuAndTheHostState)
{
    EditedSound s("Space Invaders Lead");
    auto& editor = *s.editor;
    const struct
    {
        void (ZimlaAudioProcessorEditor::*step)();
        int from, to;
    } steps[] = {
        {&ZimlaAudioProcessorEditor::zoomIn, 100, 125}, {&ZimlaAudioProcessorEditor::zoomIn, 150, 200},
        {&ZimlaAudioProcessorEditor::zoomIn, 200, 200}, {&ZimlaAudioProcessorEditor::zoomOut, 125, 100},
        {&ZimlaAudioProcessorEditor::zoomOut, 75, 75},  {&ZimlaAudioProcessorEditor::resetZoom, 200, 100},
    };
    for (const auto& c : steps)
    {
        editor.setZoom(c.from);
        (editor.*c.step)();
        EXPECT_EQ(editor.zoom(), c.to) << "from " << c.from;
    }
    // Other values snap to the nearest step.
    for (const auto& [asked, step] :
         {std::pair{90, 100}, std::pair{110, 100}, std::pair{180, 200}, std::pair{10, 75}})
        EXPECT_EQ(ZimlaAudioProcessorEditor::nearestZoomStep(asked), step) << asked;

    // The title's menu: a ticked item per step; choosing one zooms.
    editor.setZoom(125);
    int items = 0;
    const juce::PopupMenu menu = editor.zoomMenu(); // the iterator refers to it
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
            continue;
        ++items;
        EXPECT_EQ(item.isTicked, item.text == "125 %") << item.text;
        if (item.text == "150 %")
            item.action();
    }
    EXPECT_EQ(items, 5);
    EXPECT_EQ(editor.zoom(), 150);
    EXPECT_TRUE(EditorArtwork::titleBounds().getWidth() > 0);

    // The host keeps it with the instance; a new editor on the restored instance opens at it.
    juce::MemoryBlock state;
    s.engine->getStateInformation(state);
    EditedSound restored;
    restored.editor.reset();
    restored.engine->setStateInformation(state.getData(), (int)state.getSize());
    restored.editor = std::make_unique<ZimlaAudioProcessorEditor>(*restored.engine);
    EXPECT_EQ(restored.editor->zoom(), 150);
    EXPECT_EQ(restored.editor->getTransform(), juce::AffineTransform::scale(1.5f));
    // A host's own scale applies under the zoom.
    restored.editor->setScaleFactor(2.0f);
    EXPECT_EQ(restored.editor->getTransform(), juce::AffineTransform::scale(3.0f));
}

TEST(EditorZoom, TheDesktopsScaleFromTheXResources)
{
    const struct
    {
        const char* resources;
        double dpi;
    } cases[] = {
        {"Xft.dpi:\t192\nXft.antialias:\t1\n", 192.0},
        {"Xcursor.size:\t24\nXft.dpi: 144\n", 144.0},
        {"Xcursor.size:\t24\n", 0.0},
        {"", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZimlaAudioProcessorEditor::xftDpiIn(c.resources), c.dpi) << c.resources;
    EXPECT_EQ(ZimlaAudioProcessorEditor::nearestZoomStep(100.0 * 192 / 96), 200);
    EXPECT_EQ(ZimlaAudioProcessorEditor::nearestZoomStep(100.0 * 120 / 96), 125);
}

TEST(EditorZoom, AFirstStartFollowsXftDpiAndAChosenZoomWins)
{
    ASSERT_TRUE(setXResources("Xft.antialias:\t1\nXft.dpi:\t192\n"));
    {
        EditedSound s("Space Invaders Lead");
        EXPECT_EQ(s.editor->zoom(), 200);
        EXPECT_EQ(s.editor->getBoundsInParent().getWidth(), 2560);
        // Followed, not remembered: the next start follows the desktop again.
        EXPECT_EQ(s.sound.editorZoom(), 0);
        s.editor->setZoom(125);
        s.editor = std::make_unique<ZimlaAudioProcessorEditor>(*s.engine);
        EXPECT_EQ(s.editor->zoom(), 125);
    }
    ASSERT_TRUE(setXResources(nullptr));
    EditedSound plain("Space Invaders Lead");
    EXPECT_EQ(plain.editor->zoom(), 100);
}
