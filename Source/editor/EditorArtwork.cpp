// The store of pictures, the title and the six captions.
#include "editor/EditorArtwork.h"

#include "editor/DotMatrix.h"

#include <map>
#include <mutex>

namespace EditorArtwork
{
namespace
{
// Near-black with a touch of the plate's red, so that the lettering belongs to the metal.
const juce::Colour letteringColour(0xf0241419);

struct CaptionInfo
{
    Caption caption;
    const char* text;
    juce::Rectangle<int> bounds;
};

const CaptionInfo captionTable[] = {
    {Caption::waveForm, "wave form:", {6, 121, 157, 25}},
    {Caption::filter, "filter:", {6, 157, 73, 25}},
    {Caption::frequency, "frequency:", {6, 186, 142, 31}},
    {Caption::category, "category:", {410, 0, 91, 25}},
    {Caption::program, "program:", {531, 6, 88, 19}},
    {Caption::resonance, "resonance:", {5, 226, 142, 16}},
};

const CaptionInfo& info(Caption c)
{
    for (const auto& entry : captionTable)
        if (entry.caption == c)
            return entry;
    jassertfalse;
    return captionTable[0];
}

// Lettering is drawn in image pixels, every dot centred on a pixel centre with a whole number
// of pixels between dots, so that the dots stay crisp at every scale.
int pixelPitch(float pitch, float scale)
{
    return juce::jmax(1, (int)std::floor(pitch * scale + 0.001f));
}

int rowsOf(const juce::String& text)
{
    return DotMatrix::rowsAboveBaseline + (DotMatrix::hasDescender(text) ? DotMatrix::descenderRows : 0);
}

// The centre of the dot at column 0 of the first row.
void drawLetters(juce::Graphics& g, const juce::String& text, int firstColumnX, int firstRowY, int pitch)
{
    DotMatrix::draw(g, text, (float)firstColumnX + 0.5f,
                    (float)firstRowY + 0.5f + (float)((DotMatrix::rowsAboveBaseline - 1) * pitch),
                    (float)pitch, letteringColour);
}

// Every caption has the same two-unit dot pitch, left-aligned at the box's left edge (the
// captions form a column leading into the fields at their right) and centred vertically.
juce::Image drawCaption(Caption c, float scale)
{
    const auto& entry = info(c);
    juce::Image image(juce::Image::ARGB, juce::roundToInt((float)entry.bounds.getWidth() * scale),
                      juce::roundToInt((float)entry.bounds.getHeight() * scale), true);
    juce::Graphics g(image);
    const juce::String text(entry.text);
    const int pitch = pixelPitch(2.0f, scale);
    const int lettersHeight = (rowsOf(text) - 1) * pitch + 1;
    drawLetters(g, text, pitch / 2, (image.getHeight() - lettersHeight) / 2, pitch);
    return image;
}

// The product name in large dots above the word synthesizer in smaller ones.
juce::Image drawTitle(float scale)
{
    const auto bounds = titleBounds();
    juce::Image image(juce::Image::ARGB, juce::roundToInt((float)bounds.getWidth() * scale),
                      juce::roundToInt((float)bounds.getHeight() * scale), true);
    juce::Graphics g(image);
    const int namePitch = pixelPitch(7.0f, scale);
    const int wordPitch = pixelPitch(5.0f, scale);
    const int left = juce::roundToInt(3.0f * scale);
    const int nameTop = juce::roundToInt(4.0f * scale);
    drawLetters(g, "Zimla", left, nameTop, namePitch);
    const int wordTop = nameTop + 6 * namePitch + juce::roundToInt(9.0f * scale);
    drawLetters(g, "synthesizer", left, wordTop, wordPitch);
    return image;
}
} // namespace

Canvas::Canvas(int width, int height, float scale, bool opaque)
    : image(opaque ? juce::Image::RGB : juce::Image::ARGB,
            juce::jmax(1, juce::roundToInt((float)width * scale)),
            juce::jmax(1, juce::roundToInt((float)height * scale)), true),
      g(image)
{
    g.addTransform(juce::AffineTransform::scale((float)image.getWidth() / (float)width,
                                                (float)image.getHeight() / (float)height));
}

juce::Image cached(const juce::String& key, float scale, const std::function<juce::Image(float)>& draw)
{
    static std::mutex lock;
    static std::map<juce::String, juce::Image> store;
    const auto fullKey = key + "@" + juce::String(scale, 2);
    {
        std::lock_guard<std::mutex> guard(lock);
        if (auto found = store.find(fullKey); found != store.end())
            return found->second;
    }
    // Drawn outside the lock: two threads asking at once both draw, and the first one is kept.
    auto image = draw(scale);
    std::lock_guard<std::mutex> guard(lock);
    return store.emplace(fullKey, image).first->second;
}

juce::Rectangle<int> titleBounds()
{
    return {5, 5, 336, 101};
}

juce::Rectangle<int> captionBounds(Caption c)
{
    return info(c).bounds;
}

juce::String captionText(Caption c)
{
    return info(c).text;
}

juce::Image title(float scale)
{
    return cached("title", scale, drawTitle);
}

juce::Image caption(Caption c, float scale)
{
    return cached("caption" + juce::String((int)c), scale, [c](float s) { return drawCaption(c, s); });
}

float scaleFor(const juce::Graphics& g)
{
    const float physical = g.getInternalContext().getPhysicalPixelScaleFactor();
    return juce::jlimit(1.0f, 4.0f, std::ceil(physical * 4.0f - 0.01f) / 4.0f);
}

void paintEditorBackground(juce::Graphics& g)
{
    const float scale = scaleFor(g);
    g.setOpacity(1.0f);
    g.drawImage(background(), juce::Rectangle<float>(0, 0, (float)plateWidth, (float)plateHeight));
    g.drawImage(title(scale), titleBounds().toFloat());
    for (auto c : allCaptions)
        g.drawImage(caption(c, scale), captionBounds(c).toFloat());
}
} // namespace EditorArtwork
