// The editor's fixed layout: where every control sits, in editor pixels (x, y, width, height).
// The editor is 1280 x 571 and never lays itself out again; hosts and high-density screens
// scale it as a whole.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace EditorLayout
{
using R = juce::Rectangle<int>;

constexpr int width = 1280;
constexpr int height = 571;

inline const R presetBox{526, 26, 150, 24};
inline const R categoryBox{406, 26, 112, 24};
inline const R message{250, 99, 536, 22};
inline const R volume{890, 40, 40, 168};
inline R xSlider(int k0)
{
    return {941 + 37 * k0, 0, 33, 136};
}
constexpr int xTextBoxWidth = 80, xTextBoxHeight = 18;
inline const R portamento{744, 27, 120, 24};

inline const R waveFormLabel{176, 124, 694, 24};
inline const R frequencyLabel{161, 189, 709, 24};
inline const R resonanceLabel{161, 220, 709, 24};
inline R yLabel(int k0)
{
    return {1020, 150 + 20 * k0, 250, 15};
}
inline R vcoLabel(int k0)
{
    return {1020, 340 + 20 * k0, 250, 15};
}
inline R filterToggle(int type)
{
    return {126 + 80 * type, 160, 72, 24};
}
inline const R monophonic{734, 8, 67, 16};
inline const R polyphonic{804, 8, 67, 16};
inline const R monopoly{874, 8, 67, 16};
inline const R save{534, 56, 64, 24};
inline const R previous{686, 20, 32, 16};
inline const R next{686, 38, 32, 16};
inline const R saveAs{598, 56, 80, 24};
inline R sensitivityLabel(int i)
{
    return {689, 59 + 10 * i, 100, 10};
}
inline const R undo{398, 69, 42, 16};
inline const R redo{442, 69, 42, 16};
inline const R symbolList{995, 533, 150, 24};
// In the free corner left of "symbol list", beside the curve editors of either layout.
inline const R scope{946, 533, 46, 24};
inline const R susPedMono{797, 65, 99, 16};
inline const R polySens{808, 99, 78, 24};
inline const R multiThread{1163, 525, 92, 24};
inline const R saveFactoryPreset{1164, 548, 92, 24};
inline const R releasePortamento{797, 49, 99, 16};
inline const R retrigger{797, 81, 99, 16};
inline const R hLabel{1018, 315, 250, 15};
inline const R gLabel{1023, 288, 250, 15};

// The formula column: how the VCO, Y and pattern fields share the height between the top of
// Y1 and the bottom of VCO9 as their number changes.
constexpr int labelsTop = 150;                        // top of Y1
constexpr int labelsHeight = 340 + 20 * 8 + 15 - 150; // bottom of VCO9 less labelsTop: 365
constexpr int maxLabelHeight = 15 * 14 / 10;          // 1.4 times a field's height: 21
constexpr int labelSeparation = 170 - 165;            // Y1's bottom to Y2's top: 5

// Curve editors. Large layout: four wave slots (WAVE or G), four envelope pairs (ENV, then its
// release curve at its right). Small layout: 18 wave slots in three rows of six, nine pairs.
constexpr int largeWaveSlots = 4, largeEnvelopePairs = 4;
constexpr int smallWaveSlots = 18, smallEnvelopePairs = 9;
inline R largeWave(int n)
{
    return {3 + 237 * n, 248, 233, 209};
}
inline R largeEnvelope(int n)
{
    return {3 + 237 * n, 464, 181, 103};
}
inline R largeRelease(int n)
{
    return {187 + 237 * n, 464, 46, 103};
}
inline R smallWave(int n)
{
    return {8 + 144 * (n % 6), 248 + 89 * (n / 6), 141, 87};
}
inline R smallEnvelope(int n)
{
    constexpr int x[] = {8, 111, 214, 317, 420, 523, 626, 729, 833};
    return {x[n], 515, 76, 49};
}
inline R smallRelease(int n)
{
    constexpr int x[] = {85, 188, 291, 394, 497, 600, 703, 806, 910};
    return {x[n], 515, 23, 49};
}
} // namespace EditorLayout
