// Zoom: the editor's fixed layout drawn at 75 to 200 % as a whole, by a transform on the
// editor under the host's own scale. The title opens a menu of the steps; the application adds
// keys. The pictures are drawn at the density of the context they are painted into, so they
// stay sharp at every step.
#include "editor/EditorArtwork.h"
#include "editor/ZimlaAudioProcessorEditor.h"

#include <dlfcn.h>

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

void ZimlaAudioProcessorEditor::setZoom(int percent)
{
    zoomPercent = nearestZoomStep(percent);
    sound.setEditorZoom(zoomPercent);
    juce::AudioProcessorEditor::setScaleFactor(hostScale * (float)zoomPercent / 100.0f);
}

void ZimlaAudioProcessorEditor::zoomIn()
{
    for (const int step : zoomSteps)
        if (step > zoomPercent)
        {
            setZoom(step);
            return;
        }
}

void ZimlaAudioProcessorEditor::zoomOut()
{
    for (auto step = zoomSteps.rbegin(); step != zoomSteps.rend(); ++step)
        if (*step < zoomPercent)
        {
            setZoom(*step);
            return;
        }
}

void ZimlaAudioProcessorEditor::setScaleFactor(float newScale)
{
    hostScale = newScale;
    juce::AudioProcessorEditor::setScaleFactor(hostScale * (float)zoomPercent / 100.0f);
}

juce::PopupMenu ZimlaAudioProcessorEditor::zoomMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader("Zoom");
    for (const int step : zoomSteps)
        menu.addItem(juce::String(step) + " %", true, step == zoomPercent, [this, step] { setZoom(step); });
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
