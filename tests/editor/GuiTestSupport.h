// Helpers of the editor tests: a plate owner to put controls on, snapshots, pixel checks and
// the screenshot folder.
#pragma once

#include "editor/EditorArtwork.h"
#include "editor/LydLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace gui_test
{
// A component the size of the editor that owns a LydLookAndFeel over the given plate and is
// the parent of the controls under test, as the editor is.
class PlateOwner : public juce::Component
{
public:
    explicit PlateOwner(juce::Image plateImage) : plate(std::move(plateImage)), look(&plate, this)
    {
        setSize(EditorArtwork::plateWidth, EditorArtwork::plateHeight);
        setLookAndFeel(&look);
    }
    ~PlateOwner() override
    {
        deleteAllChildren();
        setLookAndFeel(nullptr);
    }
    void paint(juce::Graphics& g) override { g.drawImage(plate, getLocalBounds().toFloat()); }
    template <typename C>
    C& add(C* c, juce::Rectangle<int> bounds)
    {
        addAndMakeVisible(c);
        c->setBounds(bounds);
        return *c;
    }

    juce::Image plate;
    LydLookAndFeel look;
};

inline juce::Image uniformPlate(juce::Colour colour)
{
    juce::Image image(juce::Image::RGB, EditorArtwork::plateWidth, EditorArtwork::plateHeight, false);
    image.clear(image.getBounds(), colour);
    return image;
}

// The control as it shows on its parent: the parent's painting of that area, the control on top.
inline juce::Image snapshot(juce::Component& c)
{
    return c.getParentComponent()->createComponentSnapshot(c.getBoundsInParent(), true, 1.0f);
}

inline juce::File screenshotFile(const juce::String& relativePath)
{
    auto file = juce::File(ZIMLA_SCREENSHOT_DIR).getChildFile(relativePath);
    file.getParentDirectory().createDirectory();
    return file;
}

inline bool writePng(const juce::Image& image, const juce::String& relativePath)
{
    auto file = screenshotFile(relativePath);
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}

// The darkest pixel (by brightness) inside an area.
inline juce::Colour darkest(const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Colour best = juce::Colours::white;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (auto c = image.getPixelAt(x, y); c.getPerceivedBrightness() < best.getPerceivedBrightness())
                best = c;
    return best;
}

inline bool near(juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace gui_test
