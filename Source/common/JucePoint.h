// juce::Point for the curve model and the preset chunks, without JUCE's graphics module: its
// point and transform classes are header-only templates, so the engine library can use them and
// still link no GUI module.
#pragma once

#include <juce_core/juce_core.h>

#include <juce_graphics/geometry/juce_AffineTransform.h>
#include <juce_graphics/geometry/juce_Point.h>
