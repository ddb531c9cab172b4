// The curve editors: two layouts of which one is in use, the order in which the sound's
// curves fill them, and the host side of every curve editor (the curve and its edit; its undo
// step is recorded in ZimlaEditorUndo.cpp).
#include "curves/CFuncDrawer.h"
#include "editor/EditorLayout.h"
#include "editor/ZimlaAudioProcessorEditor.h"

void ZimlaAudioProcessorEditor::createCurveEditors()
{
    using namespace EditorLayout;
    auto make = [this](juce::OwnedArray<FuncEditor>& group, bool small, juce::Rectangle<int> bounds)
    {
        auto* editor = group.add(new FuncEditor(*this, small));
        editor->setName("new component");
        addAndMakeVisible(editor);
        editor->setBounds(bounds);
    };
    for (int n = 0; n < largeWaveSlots; ++n)
        make(largeWaves, false, largeWave(n));
    for (int n = 0; n < largeEnvelopePairs; ++n)
        make(largeEnvelopes, false, largeEnvelope(n));
    for (int n = 0; n < largeEnvelopePairs; ++n)
        make(largeReleases, false, largeRelease(n));
    for (int n = 0; n < smallWaveSlots; ++n)
        make(smallWaves, true, smallWave(n));
    for (int n = 0; n < smallEnvelopePairs; ++n)
        make(smallEnvelopes, true, smallEnvelope(n));
    for (int n = 0; n < smallEnvelopePairs; ++n)
        make(smallReleases, true, smallRelease(n));
}

void ZimlaAudioProcessorEditor::showCurves()
{
    int waveCurves = 0, envelopes = 0;
    for (int k0 = 0; k0 < slotCount; ++k0)
    {
        waveCurves += (sound.curve(CurveFamily::wave, k0) != nullptr) +
                      (sound.curve(CurveFamily::transfer, k0) != nullptr);
        envelopes += sound.curve(CurveFamily::envelope, k0) != nullptr;
    }
    // Up to four wave or transfer curves and four envelopes fit the large editors.
    smallCurveLayout = waveCurves > 4 || envelopes >= 5;

    auto& waves = smallCurveLayout ? smallWaves : largeWaves;
    auto& envs = smallCurveLayout ? smallEnvelopes : largeEnvelopes;
    auto& rels = smallCurveLayout ? smallReleases : largeReleases;

    // By k, and for one k the wave before its transfer curve.
    int i = 0, j = 0;
    for (int k0 = 0; k0 < slotCount; ++k0)
    {
        for (auto family : {CurveFamily::wave, CurveFamily::transfer})
            if (sound.curve(family, k0) != nullptr && i < waves.size())
                waves[i++]->setFunc(family, k0);
        if (sound.curve(CurveFamily::envelope, k0) != nullptr && j < envs.size())
        {
            envs[j]->setFunc(CurveFamily::envelope, k0);
            rels[j++]->setFunc(CurveFamily::release, k0);
        }
    }

    for (; i < waves.size(); ++i)
        waves[i]->clearFunc();
    for (; j < envs.size(); ++j)
    {
        envs[j]->clearFunc();
        rels[j]->clearFunc();
    }
    juce::OwnedArray<FuncEditor>* large[] = {&largeWaves, &largeEnvelopes, &largeReleases};
    juce::OwnedArray<FuncEditor>* small[] = {&smallWaves, &smallEnvelopes, &smallReleases};
    for (auto* group : smallCurveLayout ? large : small)
        for (auto* editor : *group)
            editor->clearFunc();
}

CFuncDrawer* ZimlaAudioProcessorEditor::curveFor(CurveFamily family, int index)
{
    return sound.curve(family, index);
}

void ZimlaAudioProcessorEditor::beginCurveEdit(CFuncDrawer& curve)
{
    sound.beginCurveEdit(curve);
}

void ZimlaAudioProcessorEditor::endCurveEdit(CFuncDrawer& curve)
{
    sound.endCurveEdit(curve);
    enableSave();
}
