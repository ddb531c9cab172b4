// juce::Point for the curve model and the preset chunks. The engine library builds without
// JUCE's graphics module: there it takes the module's point and transform classes alone, which
// are header-only templates. Where the module is present (the editor, the shell) it takes the
// whole module, whose header includes the same two files once.
#pragma once

#if JUCE_MODULE_AVAILABLE_juce_graphics
#include <juce_graphics/juce_graphics.h>
#else
#include <juce_core/juce_core.h>

#include <juce_graphics/geometry/juce_AffineTransform.h>
#include <juce_graphics/geometry/juce_Point.h>
#endif
