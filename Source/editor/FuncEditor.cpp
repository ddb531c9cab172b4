// The curve editor: showing a curve, and the mouse rules that edit it.
#include "editor/FuncEditor.h"

#include "curves/CFuncDrawer.h"
#include "editor/CurveBackgrounds.h"
#include "editor/EditorArtwork.h"
#include "editor/MyUndoableAction.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour fillColour(0x773c2aa5u);
const juce::Colour lineColour(0xff3c2aa5u);
const juce::Colour pointFill(0x80808080u);

// The cast relies on both enums numbering their kinds alike, so a family added or moved in one
// must be changed in the other too.
CurveKind kindOf(CurveFamily family)
{
    return static_cast<CurveKind>(static_cast<int>(family));
}

// Integer scaling that truncates toward zero, in 64 bits: a loaded point may hold any int.
int scaleTruncating(int value, int numerator, int denominator)
{
    // A grid or display of a single row or column gives a zero denominator here; the value then
    // passes through unscaled.
    if (denominator == 0)
        return value;
    // Widening before the multiplication keeps the product of two ints from overflowing. For
    // example, 10 * 132 / 236 gives 5, and -10 gives -5.
    const auto r = (juce::int64)value * numerator / denominator;
    return (int)std::clamp<juce::int64>(r, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

bool leftButtonOnly(const juce::ModifierKeys& m)
{
    return m.isLeftButtonDown() && !m.isRightButtonDown() && !m.isMiddleButtonDown();
}

bool anyModifierKey(const juce::ModifierKeys& m)
{
    return m.isShiftDown() || m.isCtrlDown() || m.isAltDown() || m.isCommandDown();
}
} // namespace

// Drawing sizes of the small editors, without the margin, indexed by the numeric value of the
// family.
const juce::Point<int> FuncEditor::smallSizes[4] = {{133, 79}, {133, 79}, {68, 41}, {15, 41}};

FuncEditor::FuncEditor(Host& h, bool small) : host(h), isSmall(small)
{
    setSize(10, 10);
}

FuncEditor::~FuncEditor() = default;

// Asks the host on each call and keeps no pointer, so a curve replaced elsewhere is picked up at
// once. An index of -1 means that nothing is shown.
CFuncDrawer* FuncEditor::shownCurve() const
{
    return index >= 0 ? host.curveFor(family, index) : nullptr;
}

CFuncDrawer* FuncEditor::curveOfGesture() const
{
    // Compared, never dereferenced, before it is known to be the curve shown.
    return gestureCurve != nullptr && gestureCurve == shownCurve() ? gestureCurve : nullptr;
}

void FuncEditor::setFunc(CurveFamily newFamily, int newIndex)
{
    // An index outside the slots empties the editor. The clearing is skipped if it is already
    // empty, but it goes to the back either way.
    if (newIndex < 0 || newIndex >= slotCount)
    {
        if (index >= 0)
        {
            index = -1;
            displaySize = {};
            fillPath.clear();
            curvePath.clear();
            meanPath.clear();
            repaint();
        }
        toBack();
        return;
    }

    // Family, index and display size must be set before drawPath, which reads them through
    // shownCurve and toDisplay. The large editor leaves the display size empty because it draws
    // one grid step per pixel.
    family = newFamily;
    index = newIndex;
    displaySize = isSmall ? smallSizes[(int)family] : juce::Point<int>();
    const auto size = CurveBackgrounds::size(kindOf(family), isSmall);
    setSize(size.x, size.y);
    drawPath();
    repaint();
    toFront(false);
}

juce::Point<int> FuncEditor::gridSize() const
{
    auto* curve = shownCurve();
    // Without a curve, a 2 x 2 grid keeps the "size less one" divisors at 1.
    return curve != nullptr ? curve->gridSize : juce::Point<int>(2, 2);
}

juce::Point<int> FuncEditor::toDisplay(juce::Point<int> p) const
{
    if (!isSmall)
        return p;
    const auto grid = gridSize();
    // Subtracting one on both sides maps the last grid column to the last pixel. With 133 pixels
    // and a grid of 265 columns, column 264 lands on 132 and column 100 on 50.
    return {scaleTruncating(p.x, displaySize.x - 1, grid.x - 1),
            scaleTruncating(p.y, displaySize.y - 1, grid.y - 1)};
}

int FuncEditor::columnAt(int displayX) const
{
    // The inverse of toDisplay, but truncation loses detail in a small editor: with 133 pixels for
    // 265 columns, column 101 shows at pixel 50, which reads back as column 100.
    return isSmall ? scaleTruncating(displayX, gridSize().x - 1, displaySize.x - 1) : displayX;
}

int FuncEditor::rowAt(int displayY) const
{
    return isSmall ? scaleTruncating(displayY, gridSize().y - 1, displaySize.y - 1) : displayY;
}

void FuncEditor::drawPath()
{
    fillPath.clear();
    curvePath.clear();
    meanPath.clear();
    auto* curve = shownCurve();
    if (curve == nullptr || curve->points.empty())
        return;

    const auto grid = curve->gridSize;
    const double base = curve->removeMean ? curve->mean : 0.0;
    // Row 0 stands for the value 1 and the last row for bottomValue, so the fill starts from the
    // row of zero, or of the mean when that is removed. With 201 rows, a base of 0 falls on row
    // 100 if bottomValue is -1, and on row 200 if it is 0.
    const int baseRow = (int)std::trunc((grid.y - 1) * (1.0 - base) / (1.0 - curve->bottomValue) + 0.5);
    auto at = [this](int x, int y) { return toDisplay({x, y}).toFloat() + origin; };

    // The fill runs from the base row along the points and back to the base row, whereas the curve
    // line below stays open and touches only the points.
    fillPath.startNewSubPath(at(0, baseRow));
    for (const auto& p : curve->points)
        fillPath.lineTo(at(p.x, p.y));
    fillPath.lineTo(at(grid.x - 1, baseRow));
    fillPath.closeSubPath();

    curvePath.startNewSubPath(at(curve->points.front().x, curve->points.front().y));
    for (size_t i = 1; i < curve->points.size(); ++i)
        curvePath.lineTo(at(curve->points[i].x, curve->points[i].y));

    // The same row formula as for the base, so the mean line coincides with the edge of the fill.
    if (curve->removeMean)
    {
        const int meanRow =
            (int)std::trunc((grid.y - 1) * (1.0 - curve->mean) / (1.0 - curve->bottomValue) + 0.5);
        meanPath.startNewSubPath(at(0, meanRow));
        meanPath.lineTo(at(grid.x - 1, meanRow));
    }
}

void FuncEditor::paint(juce::Graphics& g)
{
    auto* curve = shownCurve();
    if (curve == nullptr)
        return;
    // The paths follow the model at every paint, so that a curve changed elsewhere (a preset,
    // an undo) never shows stale.
    drawPath();

    // Images are drawn with the context's current opacity, which earlier drawing may have lowered.
    g.setOpacity(1.0f);
    g.drawImage(CurveBackgrounds::get(kindOf(family), index, isSmall, EditorArtwork::scaleFor(g)),
                getLocalBounds().toFloat());

    g.setColour(fillColour);
    g.fillPath(fillPath);
    g.setColour(lineColour);
    g.strokePath(curvePath, juce::PathStrokeType(1.0f));
    if (curve->removeMean)
    {
        g.setColour(juce::Colours::black);
        g.strokePath(meanPath, juce::PathStrokeType(1.0f));
    }

    // A square whose corner is the point's display position is centred on the path's vertex,
    // which lies at that position plus the 4.5-pixel origin.
    for (const auto& p : curve->points)
    {
        const auto d = toDisplay(p);
        g.setColour(pointFill);
        g.fillRect(d.x, d.y, pointBox, pointBox);
        g.setColour(juce::Colours::black);
        g.drawRect(d.x, d.y, pointBox, pointBox, 1);
    }
}

// Returns the first point whose square contains the mouse, or -1. Where squares overlap, the lower
// index wins.
int FuncEditor::hitPoint(const CFuncDrawer& curve, juce::Point<int> mouse) const
{
    for (size_t i = 0; i < curve.points.size(); ++i)
    {
        const auto d = toDisplay(curve.points[i]);
        if (d.x <= mouse.x && mouse.x < d.x + pointBox && d.y <= mouse.y && mouse.y < d.y + pointBox)
            return (int)i;
    }
    return -1;
}

void FuncEditor::mouseDown(const juce::MouseEvent& e)
{
    // Cleared before the curve is looked up, so that after a press without a curve the drag and
    // release find no gesture to continue.
    pendingUndo.reset();
    gestureCurve = nullptr;
    selectedPoint = -1;
    auto* curve = shownCurve();
    if (curve == nullptr)
        return;

    // The step has to be opened before any point changes, as the insertion or deletion below
    // already happens during the press.
    pendingUndo = host.openUndoStep();
    gestureCurve = curve;
    host.beginCurveEdit(*curve);

    const auto mouse = e.getPosition();
    const auto& mods = e.mods;
    auto& points = curve->points;
    selectedPoint = hitPoint(*curve, mouse);
    const bool deleting = mods.isRightButtonDown() || mods.isMiddleButtonDown() ||
                          (mods.isLeftButtonDown() && anyModifierKey(mods));

    if (selectedPoint >= 0 && deleting)
    {
        // The end points hold the curve's domain: they cannot be deleted.
        const int last = (int)points.size() - 1;
        if (selectedPoint > 0 && selectedPoint < last)
        {
            const auto at = points.begin() + selectedPoint;
            // The neighbours are passed on before the erase, which invalidates the iterators from
            // the deleted point onwards.
            curve->updateValues(at - 1, at + 1);
            points.erase(at);
        }
        // No point stays selected after a delete press, even one refused on an end point, so a
        // following drag does nothing.
        selectedPoint = -1;
    }
    else if (leftButtonOnly(mods) && !anyModifierKey(mods))
    {
        xMoveAllowed = true;
        if (selectedPoint < 0)
        {
            // The 4-pixel margin around the drawing area takes no new point.
            if (margin <= mouse.x && mouse.x <= getWidth() - 5 && margin <= mouse.y &&
                mouse.y <= getHeight() - 5)
            {
                auto where = points.begin();
                // The margin is taken off before converting to grid units. The iterator is read
                // back afterwards to find the new point's index, which lets the same gesture go on
                // to drag it.
                curve->insertAndUpdate(where, {columnAt(mouse.x - margin), rowAt(mouse.y - margin)});
                selectedPoint = (int)(where - points.begin());
            }
        }
        else if (selectedPoint == 0 || selectedPoint == (int)points.size() - 1)
        {
            xMoveAllowed = false; // the end points move only up and down
        }
    }

    drawPath();
    repaint();
}

// Moving a point alters the segments on both sides of it, so each existing neighbour's span is
// updated. A lone point is passed as both ends of its span.
void FuncEditor::updateAroundPoint(CFuncDrawer& curve, int point)
{
    auto& points = curve.points;
    const auto at = points.begin() + point;
    const bool hasPrevious = point > 0, hasNext = point + 1 < (int)points.size();
    if (hasPrevious)
        curve.updateValues(at - 1, at);
    if (hasNext)
        curve.updateValues(at, at + 1);
    if (!hasPrevious && !hasNext)
        curve.updateValues(at, at);
}

void FuncEditor::mouseDrag(const juce::MouseEvent& e)
{
    auto* curve = curveOfGesture();
    // The index is checked again at each drag because the number of points may have changed since
    // the press.
    if (curve == nullptr || selectedPoint < 0 || selectedPoint >= (int)curve->points.size() ||
        !leftButtonOnly(e.mods))
        return;

    const auto mouse = e.getPosition();
    const auto grid = curve->gridSize;
    auto& points = curve->points;
    auto& point = points[(size_t)selectedPoint];

    // Beyond the margin the point sticks to the last or first row. In an editor 209 pixels high, a
    // y of 205 or more gives the last row.
    if (mouse.y > getHeight() - 5)
        point.y = grid.y - 1;
    else if (mouse.y < margin)
        point.y = 0;
    else
        point.y = rowAt(mouse.y - margin);

    if (xMoveAllowed)
    {
        // A point cannot pass its neighbours.
        const int lowest = selectedPoint > 0 ? points[(size_t)selectedPoint - 1].x : 0;
        // The limits include the neighbours' own columns, so two points may share one and form a
        // vertical jump. With neighbours at 40 and 90, a mouse at column 120 leaves the point at
        // 90.
        const int highest =
            selectedPoint + 1 < (int)points.size() ? points[(size_t)selectedPoint + 1].x : grid.x - 1;
        point.x = std::max(lowest, std::min(highest, columnAt(mouse.x - margin)));
    }

    updateAroundPoint(*curve, selectedPoint);
    drawPath();
    repaint();
}

void FuncEditor::mouseUp(const juce::MouseEvent&)
{
    // Must come before gestureCurve is cleared, since curveOfGesture compares that pointer with
    // the curve now shown.
    auto* curve = curveOfGesture();
    auto step = std::move(pendingUndo);
    gestureCurve = nullptr;
    selectedPoint = -1;
    // A gesture whose curve went away (no curve, or replaced meanwhile) records nothing.
    if (curve == nullptr)
        return;
    // The edit is closed first, so the step is handed over with its after state only once the
    // curve is finished.
    host.endCurveEdit(*curve);
    if (step != nullptr)
        host.PerformUndoableActionWithAfterStateHere(std::move(step));
}
