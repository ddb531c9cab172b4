// The curve editor's mouse rules, on curves of its own (no engine): insertion, dragging within
// the neighbours, the delete rules, the margins, the small variant's scaling, and the hand-over
// of one undo step per press-release pair.
#include "EditorTestSupport.h"

#include "curves/CFuncDrawer.h"
#include "editor/FuncEditor.h"
#include "editor/MyUndoableAction.h"

#include <gtest/gtest.h>

using namespace editor_test;

namespace
{
// Curves as the engine makes them, and a record of what the editor asked of its host.
struct FakeHost : FuncEditor::Host
{
    std::unique_ptr<CFuncDrawer> curves[4][slotCount];
    int opened = 0, begun = 0, ended = 0, recorded = 0;
    bool editedDuringGesture = false;

    CFuncDrawer* curveFor(CurveFamily f, int i) override { return curves[(int)f][i].get(); }
    std::unique_ptr<MyUndoableAction> openUndoStep() override
    {
        ++opened;
        return std::make_unique<MyUndoableAction>(nullptr);
    }
    void beginCurveEdit(CFuncDrawer& c) override
    {
        ++begun;
        c.isBeingEdited = true;
    }
    void endCurveEdit(CFuncDrawer& c) override
    {
        ++ended;
        editedDuringGesture = c.isBeingEdited;
        c.isBeingEdited = false;
    }
    void PerformUndoableActionWithAfterStateHere(std::unique_ptr<MyUndoableAction> step) override
    {
        recorded += step != nullptr;
    }
};

using P = juce::Point<int>;

struct FuncEditorTest : testing::Test
{
    FakeHost host;
    FuncEditor large{host, false};
    FuncEditor small{host, true};

    void SetUp() override
    {
        host.curves[0][0] = CFuncDrawer::makeWave(1);
        host.curves[1][0] = CFuncDrawer::makeG(1);
        host.curves[2][0] = CFuncDrawer::makeEnv(1);
        host.curves[3][0] = CFuncDrawer::makeRel(1);
        large.setFunc(CurveFamily::wave, 0);
        small.setFunc(CurveFamily::wave, 0);
    }
    CFuncDrawer& wave() { return *host.curves[0][0]; }
    // Points of the wave, given in grid coordinates; the end points stay.
    void setInnerPoints(std::initializer_list<P> inner)
    {
        auto& points = wave().points;
        points.erase(points.begin() + 1, points.end() - 1);
        for (auto p : inner)
        {
            auto where = points.begin();
            wave().insertAndUpdate(where, p);
        }
    }
    // Large variant: the screen position of a grid point's square (its corner plus one).
    static P on(P grid) { return grid + P(1, 1); }
};
} // namespace

TEST_F(FuncEditorTest, ClickInsertsAPointThatTheDragMovesAtOnce)
{
    press(large, {54, 34});
    ASSERT_EQ(wave().points.size(), 3u);
    EXPECT_EQ(wave().points[1], P(50, 30));
    EXPECT_TRUE(wave().isBeingEdited);
    EXPECT_DOUBLE_EQ(wave().values[50], wave().rowValue(30));

    drag(large, {74, 44});
    EXPECT_EQ(wave().points[1], P(70, 40));
    EXPECT_DOUBLE_EQ(wave().values[70], wave().rowValue(40));
    // The column it left lies on the new segment from the first point.
    EXPECT_NEAR(wave().values[50],
                wave().rowValue(100) + (wave().rowValue(40) - wave().rowValue(100)) * 50 / 70, 1e-12);

    release(large, {74, 44});
    EXPECT_EQ(host.opened, 1);
    EXPECT_EQ(host.begun, 1);
    EXPECT_EQ(host.ended, 1);
    EXPECT_EQ(host.recorded, 1);
    EXPECT_TRUE(host.editedDuringGesture);
    EXPECT_FALSE(wave().isBeingEdited);
}

TEST_F(FuncEditorTest, DraggedPointsStayBetweenTheirNeighboursAndInsideTheGrid)
{
    setInnerPoints({{50, 30}, {100, 80}});
    const int bottom = large.getHeight() - 5;

    struct Case
    {
        P grabbed;
        P dragTo; // screen
        P expected;
    } cases[] = {
        {{50, 30}, {300, 50}, {100, 46}},        // sideways: stops at the next point's column
        {{50, 30}, {-20, 50}, {0, 46}},          // and at the previous point's
        {{50, 30}, {30, -10}, {26, 0}},          // above the area: row 0
        {{50, 30}, {30, bottom + 1}, {26, 200}}, // below it: the last row
        {{0, 100}, {150, 60}, {0, 56}},          // first point: only up and down
        {{224, 100}, {20, 150}, {224, 146}}      // last point likewise
    };
    for (const auto& c : cases)
    {
        setInnerPoints({{50, 30}, {100, 80}});
        auto& points = wave().points;
        points.front() = {0, 100};
        points.back() = {224, 100};
        const int index = (int)(std::find(points.begin(), points.end(), c.grabbed) - points.begin());
        press(large, on(c.grabbed));
        drag(large, c.dragTo);
        release(large, c.dragTo);
        EXPECT_EQ(points.size(), 4u);
        EXPECT_EQ(points[(size_t)index], c.expected) << c.grabbed.toString() << " to " << c.dragTo.toString();
        // The table holds, at each column, the last point of that column.
        const auto last =
            std::find_if(points.rbegin(), points.rend(), [&](P p) { return p.x == c.expected.x; });
        EXPECT_DOUBLE_EQ(wave().values[(size_t)c.expected.x], wave().rowValue(last->y));
    }
}

TEST_F(FuncEditorTest, DeletesInnerPointsOnlyAndRedrawsTheirSegment)
{
    using M = juce::ModifierKeys;
    struct Case
    {
        int mods;
        P hit;
        bool deleted;
    } cases[] = {
        {M::rightButtonModifier, {50, 30}, true},
        {M::middleButtonModifier, {50, 30}, true},
        {M::leftButtonModifier | M::shiftModifier, {50, 30}, true},
        {M::leftButtonModifier | M::ctrlModifier, {50, 30}, true},
        {M::leftButtonModifier | M::altModifier, {50, 30}, true},
        {M::rightButtonModifier, {0, 100}, false},
        {M::leftButtonModifier | M::shiftModifier, {224, 100}, false},
        {M::rightButtonModifier, {150, 150}, false}, // nothing hit: nothing inserted either
        {M::leftButtonModifier, {50, 30}, false},    // a plain click only grabs it
    };
    for (const auto& c : cases)
    {
        setInnerPoints({{50, 30}});
        const int before = host.recorded;
        press(large, on(c.hit), M(c.mods));
        release(large, on(c.hit), M(c.mods));
        EXPECT_EQ(wave().points.size(), c.deleted ? 2u : 3u) << c.mods << " on " << c.hit.toString();
        EXPECT_EQ(host.recorded, before + 1) << "every press-release pair is one undo step";
        if (c.deleted) // the table is the straight line between the neighbours again
            EXPECT_DOUBLE_EQ(wave().values[50], wave().rowValue(100));
    }
}

TEST_F(FuncEditorTest, TheMarginTakesNoNewPoint)
{
    const int w = large.getWidth(), h = large.getHeight();
    for (P p : {P(3, 50), P(w - 4, 50), P(50, 3), P(50, h - 4)})
    {
        press(large, p);
        release(large, p);
        EXPECT_EQ(wave().points.size(), 2u) << p.toString();
    }
    press(large, {w - 5, h - 5});
    EXPECT_EQ(wave().points[1], P(224, 200)); // the far corner of the grid, before the last point
}

TEST_F(FuncEditorTest, SmallVariantScalesTheGridIntoItsDrawingArea)
{
    EXPECT_EQ(small.getWidth(), 141);
    EXPECT_EQ(small.getHeight(), 87);
    for (P mouse : {P(70, 40), P(5, 80), P(136, 82)})
    {
        setInnerPoints({});
        press(small, mouse);
        release(small, mouse);
        ASSERT_EQ(wave().points.size(), 3u);
        EXPECT_EQ(wave().points[1], P((mouse.x - 4) * 224 / 132, (mouse.y - 4) * 200 / 78))
            << mouse.toString();
    }
    // Grid (112, 92) is drawn at (112 * 132 / 224, 92 * 78 / 200): a click on its square grabs it.
    setInnerPoints({{112, 92}});
    EXPECT_EQ(small.toDisplay({112, 92}), P(66, 35));
    press(small, {66 + 4, 35 + 4});
    drag(small, {90, 20});
    release(small, {90, 20});
    EXPECT_EQ(wave().points.size(), 3u);
    EXPECT_EQ(wave().points[1], P(86 * 224 / 132, 16 * 200 / 78));
}

TEST_F(FuncEditorTest, SizesItselfToThePictureOfEachKind)
{
    struct Case
    {
        CurveFamily family;
        P largeSize, smallSize;
    } cases[] = {{CurveFamily::wave, {233, 209}, {141, 87}},
                 {CurveFamily::transfer, {233, 209}, {141, 87}},
                 {CurveFamily::envelope, {181, 103}, {76, 49}},
                 {CurveFamily::release, {46, 103}, {23, 49}}};
    for (const auto& c : cases)
    {
        large.setFunc(c.family, 0);
        small.setFunc(c.family, 0);
        EXPECT_EQ(P(large.getWidth(), large.getHeight()), c.largeSize);
        EXPECT_EQ(P(small.getWidth(), small.getHeight()), c.smallSize);
        EXPECT_EQ(FuncEditor::smallSizes[(int)c.family] + P(8, 8), c.smallSize);
    }
}

TEST_F(FuncEditorTest, WithoutACurveNothingIsEditedOrRecorded)
{
    large.setFunc(CurveFamily::wave, 4); // no formula uses WAVE5
    press(large, {50, 50});
    drag(large, {60, 60});
    release(large, {60, 60});
    large.clearFunc();
    press(large, {50, 50});
    release(large, {50, 50});
    EXPECT_EQ(host.begun + host.ended + host.recorded, 0);
}

TEST_F(FuncEditorTest, ACurveReplacedDuringTheGestureIsLeftAlone)
{
    press(large, {54, 34});
    host.curves[0][0] = CFuncDrawer::makeWave(1); // a preset loaded while the mouse is down
    drag(large, {74, 44});
    release(large, {74, 44});
    EXPECT_EQ(wave().points.size(), 2u);
    EXPECT_EQ(host.ended, 0);
    EXPECT_EQ(host.recorded, 0);
}

TEST_F(FuncEditorTest, PaintsTheCurveOverItsPicture)
{
    setInnerPoints({{112, 20}});
    auto image = large.createComponentSnapshot(large.getLocalBounds(), true, 1.0f);
    // Under the peak the area is filled with the curve's tint; above it the picture shows.
    const auto under = image.getPixelAt(112 + 4, 60);
    const auto above = image.getPixelAt(40, 15);
    EXPECT_GT(under.getBlue(), under.getGreen() + 20);
    EXPECT_FALSE(near(under, above, 10));
    // The point's square: black outline with a grey inside.
    EXPECT_TRUE(near(image.getPixelAt(112, 20), juce::Colours::black, 40));
    writePng(image, "curve-editor-wave1.png");
}
