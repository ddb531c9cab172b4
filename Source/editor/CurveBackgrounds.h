// The pictures behind the curve editors: for every curve (WAVE1...9, G1...9, ENV1...9 and the
// release curves) in a large and a small variant, a light screen sunk into the plate with the
// curve's title, its axes, the ranges of x and y and, for the envelopes, the time marks.
//
// The drawing area starts 4 pixels inside the picture on every side, where the curve editor
// draws grid point (0, 0): in the large variant one grid unit is one pixel, so the picture is
// the curve's grid plus 4 pixels around it; in the small one the grid is scaled into the area.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

enum class CurveKind
{
    wave = 0,
    g = 1,
    env = 2,
    rel = 3
};

namespace CurveBackgrounds
{
// The picture's size in editor pixels (also the curve editor's size): large WAVE and G 233 x 209,
// ENV 181 x 103, REL 46 x 103; small WAVE and G 141 x 87, ENV 76 x 49, REL 23 x 49.
juce::Point<int> size(CurveKind, bool small);

// The drawing area inside the picture, from (4, 4): the grid (N, H) in the large variant, the
// display size in the small one.
juce::Point<int> drawingArea(CurveKind, bool small);

// The background of curve `index` + 1 (index 0...8) of a kind, drawn at `scale` image pixels per
// editor pixel (see EditorArtwork::scaleFor) and kept. Every release curve has the same picture.
juce::Image get(CurveKind, int index, bool small, float scale = 1.0f);

inline juce::Image wave(int index, bool small, float scale = 1.0f)
{
    return get(CurveKind::wave, index, small, scale);
}
inline juce::Image g(int index, bool small, float scale = 1.0f)
{
    return get(CurveKind::g, index, small, scale);
}
inline juce::Image env(int index, bool small, float scale = 1.0f)
{
    return get(CurveKind::env, index, small, scale);
}
inline juce::Image rel(bool small, float scale = 1.0f)
{
    return get(CurveKind::rel, 0, small, scale);
}
} // namespace CurveBackgrounds
