// The background plate: pink brushed metal. Brushing leaves fine scratches along one
// direction, so each pixel row gets its own noise, stretched horizontally into streaks of many
// lengths; over that lies a broad, gentle sheen as from a soft light above the panel.
#include "editor/EditorArtwork.h"

#include <cmath>
#include <vector>

namespace EditorArtwork
{
namespace
{
// Box blur of one row in place (wrapping at the ends keeps the streaks' density even).
void blurRow(std::vector<float>& row, int radius, std::vector<float>& scratch)
{
    const int n = (int)row.size();
    if (radius < 1 || n == 0)
        return;
    scratch.assign(row.begin(), row.end());
    const auto at = [&](int i) { return scratch[(size_t)(((i % n) + n) % n)]; };
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += at(i);
    const float norm = 1.0f / (float)(2 * radius + 1);
    for (int i = 0; i < n; ++i)
    {
        row[(size_t)i] = (float)sum * norm;
        sum += at(i + radius + 1) - at(i - radius);
    }
}

void normalise(std::vector<float>& row)
{
    double sum = 0, squares = 0;
    for (auto v : row)
    {
        sum += v;
        squares += (double)v * v;
    }
    const double mean = sum / (double)row.size();
    const double deviation = std::sqrt(juce::jmax(1e-12, squares / (double)row.size() - mean * mean));
    for (auto& v : row)
        v = (float)((v - mean) / deviation);
}

juce::Image drawPlate()
{
    const int width = plateWidth, height = plateHeight;
    juce::Image image(juce::Image::RGB, width, height, false);
    juce::Random random(0x5a1d1a);

    // Dusty pink, in linear proportions of each channel.
    const float base[3] = {224.0f, 158.0f, 184.0f};

    std::vector<float> longStreaks((size_t)width), shortStreaks((size_t)width), fine((size_t)width), scratch;
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    float rowTone = 0.0f;

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            longStreaks[(size_t)x] = random.nextFloat() - 0.5f;
            shortStreaks[(size_t)x] = random.nextFloat() - 0.5f;
            fine[(size_t)x] = random.nextFloat() - 0.5f;
        }
        blurRow(longStreaks, 60, scratch);
        blurRow(longStreaks, 60, scratch);
        blurRow(shortStreaks, 9, scratch);
        blurRow(fine, 1, scratch);
        normalise(longStreaks);
        normalise(shortStreaks);
        normalise(fine);

        // Neighbouring rows are brushed alike, but not identically.
        rowTone = rowTone * 0.55f + (random.nextFloat() - 0.5f) * 0.45f;
        const float v = (float)y / (float)height;

        for (int x = 0; x < width; ++x)
        {
            const float u = (float)x / (float)width;
            // Sheen: brighter towards the top, with two soft vertical bands of light.
            const float sheen = 0.045f * (0.5f - v) +
                                0.035f * std::cos(juce::MathConstants<float>::twoPi * (u * 1.15f - 0.18f)) +
                                0.02f * std::cos(juce::MathConstants<float>::twoPi * (u * 2.7f + v * 0.35f));
            const float grain = 0.030f * longStreaks[(size_t)x] + 0.020f * shortStreaks[(size_t)x] +
                                0.024f * fine[(size_t)x] + 0.020f * rowTone;
            const float light = 1.0f + sheen + grain;
            // Highlights lose a little colour, as on real metal.
            const float whiten = juce::jlimit(0.0f, 1.0f, (light - 1.0f) * 1.6f);
            juce::uint8 rgb[3];
            for (int c = 0; c < 3; ++c)
            {
                const float value = base[c] * light + (255.0f - base[c]) * whiten * 0.25f;
                rgb[c] = (juce::uint8)juce::jlimit(0, 255, juce::roundToInt(value));
            }
            pixels.setPixelColour(x, y, juce::Colour(rgb[0], rgb[1], rgb[2]));
        }
    }
    return image;
}
} // namespace

juce::Image background()
{
    return cached("plate", 1.0f, [](float) { return drawPlate(); });
}
} // namespace EditorArtwork
