// Zimla's icon, drawn by code: the window's icon and, rendered at build time, the desktop
// menu's. A pink metal tile, as the editor's plate, with a waveform written by a formula over
// a strip of piano keys.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ZimlaIcon
{
/** The icon, `size` pixels square, on a transparent background. */
juce::Image draw(int size);
} // namespace ZimlaIcon
