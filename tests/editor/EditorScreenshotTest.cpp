// The whole editor as a user sees it: screenshots of three sounds written into the build
// folder (screenshots/editor-*.png), the plug-in entry that makes the editor, and the scale
// factors of hosts and high-density screens.
#include "EditorTestSupport.h"

#include "editor/EditorArtwork.h"

#include <gtest/gtest.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

using namespace editor_test;

namespace
{
juce::String fileNameOf(const juce::String& preset)
{
    return "editor-" + preset.toLowerCase().replaceCharacter(' ', '-') + ".png";
}

// How many neighbouring pixels along the rows of an area differ strongly: the edges of
// lettering drawn at the screen's density are steps of one pixel, those of the same lettering
// blown up spread over two.
int sharpSteps(const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x + 1 < area.getRight(); ++x)
            count += std::abs(image.getPixelAt(x, y).getBrightness() -
                              image.getPixelAt(x + 1, y).getBrightness()) > 0.3f;
    return count;
}
} // namespace

TEST(EditorScreenshots, ThreeSoundsAsTheyShow)
{
    // "Majestic Keyboard" uses eight VCO and Y slots and six envelopes: the small curve layout.
    for (const char* preset : {"Space Invaders Lead", "Sin Wave", "Majestic Keyboard"})
    {
        EditedSound s(preset);
        auto& editor = *s.editor;
        EXPECT_EQ(editor.presetBox.getText(), preset);
        EXPECT_EQ(editor.smallCurveLayout, juce::String(preset) == "Majestic Keyboard");
        const auto image = editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
        EXPECT_EQ(image.getWidth(), 1280);
        EXPECT_EQ(image.getHeight(), 571);
        EXPECT_TRUE(writePng(image, fileNameOf(preset)));
    }
}

TEST(EditorScreenshots, ThePluginEntryMakesZimlasEditor)
{
    std::unique_ptr<juce::AudioProcessor> plugin(createPluginFilter());
    plugin->prepareToPlay(48000.0, 256);
    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
    auto* zimla = dynamic_cast<ZimlaAudioProcessorEditor*>(editor.get());
    ASSERT_NE(zimla, nullptr);
    EXPECT_EQ(plugin->getActiveEditor(), editor.get());
    EXPECT_EQ(zimla->getWidth(), 1280);
    editor.reset();
    EXPECT_EQ(plugin->getActiveEditor(), nullptr);
    plugin->releaseResources();
}

TEST(EditorScreenshots, ScalesAsAWholeAndDrawsItsPicturesAtTheScreensDensity)
{
    EditedSound s("Space Invaders Lead");
    auto& editor = *s.editor;

    // A host's scale factor scales the fixed layout as a whole.
    editor.setScaleFactor(1.5f);
    EXPECT_EQ(editor.getBounds().withZeroOrigin(), juce::Rectangle<int>(0, 0, 1280, 571));
    EXPECT_EQ(editor.getTransform(), juce::AffineTransform::scale(1.5f));
    EXPECT_EQ(editor.xSliders[0]->getBounds(), juce::Rectangle<int>(941, 0, 33, 136));
    editor.setScaleFactor(1.0f);

    // At twice the density the title and the curve pictures are drawn for it, not enlarged.
    const auto sharp = editor.createComponentSnapshot(editor.getLocalBounds(), true, 2.0f);
    ASSERT_EQ(sharp.getWidth(), 2560);
    const auto normal = editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
    const auto enlarged = normal.rescaled(2560, 1142, juce::Graphics::highResamplingQuality);
    EXPECT_TRUE(writePng(sharp, "editor-space-invaders-lead@2x.png"));

    // The title, and the name of the wave in its curve picture.
    const auto waveTitle = juce::Rectangle<int>(editor.largeWaves[1]->getRight() - 60, 252, 56, 16);
    for (auto area : {EditorArtwork::titleBounds() * 2, waveTitle * 2})
    {
        const int steps = sharpSteps(sharp, area), blurred = sharpSteps(enlarged, area);
        EXPECT_GT(steps, blurred * 3 / 2) << area.toString() << ": " << steps << " against " << blurred;
    }
}

TEST(EditorScreenshots, TheEditorAtWork)
{
    // A refused formula's message, the saturation flash, the developer controls, and a formula
    // field open for typing.
    EditedSound s("Space Invaders Lead");
    s.showOnDesktop();
    auto& editor = *s.editor;
    editor.waveFormLabel.setText("VCO1", juce::sendNotificationSync);
    editor.showSaturation();
    editor.keyPressed(juce::KeyPress(ZimlaAudioProcessorEditor::developerShortcutKey,
                                     juce::ModifierKeys::shiftModifier | juce::ModifierKeys::commandModifier,
                                     0),
                      &editor);
    click(*editor.vcoLabels[1]);
    ASSERT_NE(editor.vcoLabels[1]->getCurrentTextEditor(), nullptr);
    const auto image = editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE(writePng(image, "editor-at-work.png"));

    // A save-as under way, in the blink's first phase, its name being typed.
    editor.vcoLabels[1]->hideEditor(true);
    click(editor.saveAsButton);
    EXPECT_EQ(editor.presetBox.getText(), "Space Invaders Lead2"); // off the factory name
    editor.twinkleThread.timerCallback();
    const auto saving = editor.createComponentSnapshot({380, 0, 360, 90}, true, 2.0f);
    EXPECT_TRUE(writePng(saving, "editor-save-as@2x.png"));
}
