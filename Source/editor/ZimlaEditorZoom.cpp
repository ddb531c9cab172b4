// Zoom: the editor's fixed layout drawn at 75 to 200 % as a whole, by a transform on the
// editor under the host's own scale. The title opens a menu of the steps; the application adds
// keys. In a plug-in the host may also resize the editor's window to any size of the layout's
// aspect between the steps' extremes, and the editor zooms to fill it. The pictures are drawn at
// the density of the context they are painted into, so they stay sharp at every zoom.
//
// The editor's own bounds stay the layout's: a plug-in wrapper that resizes the editor gives it
// a size in its zoomed units, rounded to whole units, so the editor takes its zoom from the
// wrapper itself, its parent, which is exactly the host's window.
#include "editor/EditorArtwork.h"
#include "editor/EditorLayout.h"
#include "editor/ZimlaAudioProcessorEditor.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
/** Xft.dpi from the X resource database (what `xrdb` sets and desktop toolkits follow), or 0.
    Read through libX11 loaded at run time, as JUCE itself loads it, on a connection of its own. */
double xftDpi()
{
    if (std::getenv("DISPLAY") == nullptr)
        return 0.0;
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return 0.0;
    using OpenDisplay = void* (*)(const char*);
    using ResourceString = char* (*)(void*);
    using CloseDisplay = int (*)(void*);
    const auto open = (OpenDisplay)dlsym(x11, "XOpenDisplay");
    const auto resources = (ResourceString)dlsym(x11, "XResourceManagerString");
    const auto close = (CloseDisplay)dlsym(x11, "XCloseDisplay");
    double dpi = 0.0;
    if (open != nullptr && resources != nullptr && close != nullptr)
        if (void* display = open(nullptr))
        {
            if (const char* text = resources(display))
                dpi = ZimlaAudioProcessorEditor::xftDpiIn(text);
            close(display);
        }
    dlclose(x11);
    return dpi;
}
} // namespace

double ZimlaAudioProcessorEditor::xftDpiIn(const juce::String& resources)
{
    for (const auto& line : juce::StringArray::fromLines(resources))
        if (line.trimStart().startsWith("Xft.dpi:"))
            return line.fromFirstOccurrenceOf(":", false, false).trim().getDoubleValue();
    return 0.0;
}

int ZimlaAudioProcessorEditor::nearestZoomStep(double percent)
{
    int best = 100;
    for (const int step : zoomSteps)
        if (std::abs(step - percent) < std::abs(best - percent))
            best = step;
    return best;
}

int ZimlaAudioProcessorEditor::desktopZoom()
{
    const double dpi = xftDpi();
    if (dpi <= 0.0)
        return 100;
    double displayScale = 1.0;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        displayScale = display->scale;
    return nearestZoomStep(100.0 * dpi / 96.0 / juce::jmax(1.0, displayScale));
}

float ZimlaAudioProcessorEditor::drawingScale(double percent) const
{
    return hostScale * (float)(percent / 100.0);
}

void ZimlaAudioProcessorEditor::applyZoom(double percent)
{
    zoomPercent = juce::jlimit((double)zoomSteps.front(), (double)zoomSteps.back(), percent);
    juce::AudioProcessorEditor::setScaleFactor(drawingScale(zoomPercent));
    updateResizeLimits();
}

void ZimlaAudioProcessorEditor::setZoom(double percent)
{
    applyZoom(percent);
    sound.setEditorZoom((float)zoomPercent);
}

void ZimlaAudioProcessorEditor::updateResizeLimits()
{
    if (!isResizable())
        return;
    // The host converts its window's size into the editor's units (the layout's pixels at the
    // present zoom) before it applies these, in whole units. The width's are rounded inwards, so
    // that the window never passes the extremes, and by a hair, so that the present size always
    // lies within them; the height's outwards, so that the aspect gives the height from the
    // width (a height limit rounded inwards would make the width the aspect gives it round up).
    const double zoom = zoomPercent / 100.0;
    const double smallest = zoomSteps.front() / 100.0 / zoom, largest = zoomSteps.back() / 100.0 / zoom;
    getConstrainer()->setSizeLimits((int)std::ceil(EditorLayout::width * smallest - 1e-6),
                                    (int)std::floor(EditorLayout::height * smallest + 1e-6),
                                    (int)std::floor(EditorLayout::width * largest + 1e-6),
                                    (int)std::ceil(EditorLayout::height * largest - 1e-6));
}

double ZimlaAudioProcessorEditor::zoomToFill(juce::Rectangle<int> area) const
{
    // A hundredth of a pixel inside the area: the drawing's size, rounded up to whole pixels,
    // then meets the area's edge and does not pass it.
    const double scale = std::min((area.getWidth() - 0.01) / EditorLayout::width,
                                  (area.getHeight() - 0.01) / EditorLayout::height);
    return 100.0 * scale / hostScale;
}

void ZimlaAudioProcessorEditor::resized()
{
    if (!isResizable() || (getWidth() == EditorLayout::width && getHeight() == EditorLayout::height))
        return;
    // The wrapper asked for its window's size in zoomed units; parentSizeChanged, which follows,
    // takes the zoom from the window itself. A size that comes without the window changing (a
    // wrapper keeping the editor's size across a change of the host's scale) is the layout's,
    // rounded. The editor fills its window from the corner, where a constrainer that kept the
    // aspect by centring may have moved it.
    setBounds(0, 0, EditorLayout::width, EditorLayout::height);
}

void ZimlaAudioProcessorEditor::parentSizeChanged()
{
    const auto* window = getParentComponent();
    if (!isResizable() || window == nullptr || window->getWidth() <= 0 || window->getHeight() <= 0)
        return;
    const double filling = juce::jlimit((double)zoomSteps.front(), (double)zoomSteps.back(),
                                        zoomToFill(window->getLocalBounds()));
    // A window the editor already fills keeps its zoom (a host confirming the size of a step).
    const juce::Rectangle<int> layout(EditorLayout::width, EditorLayout::height);
    const auto drawnAt = [&](double percent)
    { return layout.transformedBy(juce::AffineTransform::scale(drawingScale(percent))); };
    if (drawnAt(filling) != drawnAt(zoomPercent))
        setZoom(filling);
}

namespace
{
/** A dragged size within half a percent of a step is that step: the next one is a real change. */
bool isStep(int step, double percent)
{
    return std::abs(step - percent) < 0.5;
}
} // namespace

void ZimlaAudioProcessorEditor::zoomIn()
{
    for (const int step : zoomSteps)
        if (step > zoomPercent && !isStep(step, zoomPercent))
        {
            setZoom(step);
            return;
        }
}

void ZimlaAudioProcessorEditor::zoomOut()
{
    for (auto step = zoomSteps.rbegin(); step != zoomSteps.rend(); ++step)
        if (*step < zoomPercent && !isStep(*step, zoomPercent))
        {
            setZoom(*step);
            return;
        }
}

void ZimlaAudioProcessorEditor::setScaleFactor(float newScale)
{
    hostScale = newScale;
    applyZoom(zoomPercent);
}

juce::PopupMenu ZimlaAudioProcessorEditor::zoomMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader("Zoom");
    for (const int step : zoomSteps)
        menu.addItem(juce::String(step) + " %", true, isStep(step, zoomPercent),
                     [this, step] { setZoom(step); });
    return menu;
}

void ZimlaAudioProcessorEditor::mouseDown(const juce::MouseEvent& e)
{
    if (EditorArtwork::titleBounds().contains(e.getPosition()))
        zoomMenu().showMenuAsync(
            juce::PopupMenu::Options().withTargetScreenArea(localAreaToGlobal(EditorArtwork::titleBounds())));
}

void ZimlaAudioProcessorEditor::mouseMove(const juce::MouseEvent& e)
{
    setMouseCursor(EditorArtwork::titleBounds().contains(e.getPosition())
                       ? juce::MouseCursor::PointingHandCursor
                       : juce::MouseCursor::NormalCursor);
}
