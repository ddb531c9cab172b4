// The curve editor: one drawn curve (a wave, a transfer curve, an envelope or a release curve)
// over the picture of its axes, its control points as small squares, and the mouse gestures
// that insert, move and delete points. Each press-release pair is one undo step.
//
// Two variants: the large one shows one grid unit per pixel; the small one scales the grid into
// a smaller drawing area. In both, grid point (0, 0) is drawn 4.5 pixels inside the component.
#pragma once

#include "common/SoundTypes.h"
#include "editor/MyUndoableAction.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CFuncDrawer;

class FuncEditor : public juce::Component
{
public:
    /** What a curve editor needs from the window around it. Message thread. */
    class Host : public UndoStepHost
    {
    public:
        /** Curve `index` (0...8) of a family, or null while no formula uses it. */
        virtual CFuncDrawer* curveFor(CurveFamily family, int index) = 0;
        /** The mouse went down on the curve: the engine plays it straight from its table. */
        virtual void beginCurveEdit(CFuncDrawer& curve) = 0;
        /** The mouse is up: rebuild what depends on the curve (a wave's tables), unmark it and
            allow saving the sound. */
        virtual void endCurveEdit(CFuncDrawer& curve) = 0;
    };

    /** No curve; the owner places the component. */
    FuncEditor(Host& host, bool isSmall);
    ~FuncEditor() override;

    /** Shows curve `index` (0...8) of `family`, or nothing for index -1. Showing a curve brings
        the component to the front and sizes it to the curve's picture; showing nothing sends it
        behind its siblings. */
    void setFunc(CurveFamily family, int index);
    void clearFunc() { setFunc(CurveFamily::wave, -1); }

    /** Rebuilds the drawn paths from the curve: after anything else changed its points. */
    void drawPath();

    void paint(juce::Graphics&) override;
    void resized() override {}
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    /** The curve shown now (null when none is chosen or no formula uses it). */
    CFuncDrawer* shownCurve() const;
    bool showsCurve() const { return index >= 0; }
    CurveFamily getFamily() const { return family; }
    int getIndex() const { return index; }
    bool isSmallVariant() const { return isSmall; }

    /** Drawing-area sizes of the small variant by family (wave, transfer, envelope, release). */
    static const juce::Point<int> smallSizes[4];
    /** Where grid point (x, y) is drawn, relative to `origin`: itself in the large variant,
        scaled into the drawing area in the small one. */
    juce::Point<int> toDisplay(juce::Point<int> gridPoint) const;
    /** The grid column and row under a position measured from the drawing area's corner. */
    int columnAt(int displayX) const;
    int rowAt(int displayY) const;

    static constexpr int margin = 4;   // pixels between the component's edge and grid (0, 0)
    static constexpr int pointBox = 9; // side of a control point's square
    const juce::Point<float> origin{4.5f, 4.5f};

private:
    Host& host;
    const bool isSmall;
    CurveFamily family = CurveFamily::wave;
    int index = -1;               // curve number - 1, -1 for none
    juce::Point<int> displaySize; // small variant: drawing-area size for the family
    juce::Path fillPath, curvePath, meanPath;

    // The gesture under way: the curve it started on, the point it holds (an index into the
    // curve's points, -1 for none), whether that point may move sideways, and its undo step.
    CFuncDrawer* gestureCurve = nullptr;
    int selectedPoint = -1;
    bool xMoveAllowed = false;
    std::unique_ptr<MyUndoableAction> pendingUndo;

    juce::Point<int> gridSize() const;
    int hitPoint(const CFuncDrawer& curve, juce::Point<int> mouse) const;
    void updateAroundPoint(CFuncDrawer& curve, int point);
    /** The gesture's curve if it is still the one shown; a preset load or a formula edit
        during the gesture may have replaced or removed it. */
    CFuncDrawer* curveOfGesture() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FuncEditor)
};
