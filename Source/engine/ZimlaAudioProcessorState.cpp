// The sound as a preset block: getStateInformation writes every setting, formula, slider and
// curve as chunks; setStateInformation reads such a block back under the engine lock. The
// chunk layout is in presets/readAndWriteDataChunk.h.
#include "engine/ZimlaAudioProcessor.h"

#include "formula/FormulaText.h"
#include "presets/readAndWriteDataChunk.h"

#include <cmath>

namespace
{
/** The tag of an indexed chunk: three letters and the digit of k (1..9). */
struct IndexedTag
{
    IndexedTag(const char* prefix, int k)
    {
        std::memcpy(tag, prefix, 3);
        tag[3] = (char)('0' + k);
        tag[4] = 0;
    }
    char tag[5];
};

/** A host-parameter value from a block: they all run from 0 to 1; NaN is no value. */
bool parameterValue(float stored, float& value)
{
    if (std::isnan(stored))
        return false;
    value = juce::jlimit(0.0f, 1.0f, stored);
    return true;
}
} // namespace

//==============================================================================
// Writer

void ZimlaAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    getStateInformation(destData, true, true);
}

void ZimlaAudioProcessor::getStateInformation(juce::MemoryBlock& block, bool withIdentity, bool withVolume)
{
    if (withIdentity)
    {
        writeDataChunkWithTextEdit(block, "PGNM", presetName);
        writeDataChunkInt(block, "CATG", presetCategory);
        writeDataChunkInt(block, "FACT", isFactoryPreset ? 1 : 0);
    }
    writeDataChunkWithTextEdit(block, "PTNG", patternG);
    writeDataChunkWithTextEdit(block, "PTNH", patternH);
    writeDataChunkWithTextEdit(block, "WVFM", waveformSlot->text);
    writeDataChunkWithTextEdit(block, "FREQ", freqSlot->text);
    writeDataChunkWithTextEdit(block, "RESO", resoSlot->text);
    writeDataChunkWithTextEdit(block, "HELP", helpText);

    writeDataChunkInt(block, "FTYP", filterType);
    writeDataChunkInt(block, "POLY", polyMode);
    writeDataChunkFloat(block, "PORT", (float)portamento);
    writeDataChunkInt(block, "SPMN", sustainPedalMono);
    writeDataChunkInt(block, "RTRG", retrigger);
    writeDataChunkInt(block, "RELP", releasePortamento);
    writeDataChunkFloat(block, "POLS", (float)polySens);
    if (withVolume)
        writeDataChunkFloat(block, "VOLU", (float)volume);

    for (int k = 1; k <= numSlots; ++k)
    {
        if (vcoSlots[k - 1])
            writeDataChunkWithTextEdit(block, IndexedTag("VCO", k).tag, vcoSlots[k - 1]->text);
        if (ySlots[k - 1])
            writeDataChunkWithTextEdit(block, IndexedTag("EXP", k).tag, ySlots[k - 1]->text);
    }

    for (int k = 1; k <= numSlots; ++k)
    {
        writeDataChunkFloat(block, IndexedTag("SLD", k).tag, (float)sliderValues[k - 1]);
        const std::pair<const char*, const std::unique_ptr<CFuncDrawer>*> curves[] = {
            {"WAV", waveCurves}, {"GGG", gCurves}, {"ENV", envCurves}, {"REL", relCurves}};
        for (const auto& [prefix, kind] : curves)
            if (const auto& curve = kind[k - 1])
                writeDataChunkCurve(block, IndexedTag(prefix, k).tag, curve->points);
    }
}

//==============================================================================
// Reader

void ZimlaAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const juce::ScopedLock engineLock(*this);
    ChunkReader in(data, sizeInBytes);

    // A new sound does not ring on with the old one's filter state.
    for (int v = 0; v < voiceCount; ++v)
        for (int i = 0; i < 3; ++i)
            filterX[v][i] = filterY[v][i] = filterS[v][i] = 0.0;

    // The reset below drops the patterns along with the formulas that called them; a block
    // without patterns still means "keep the current ones".
    const juce::String currentG = patternG, currentH = patternH;

    // Whatever only the old main formulas used goes with them.
    for (auto* slot : {waveformSlot.get(), freqSlot.get(), resoSlot.get()})
    {
        slot->text = "0";
        changeFormula(slot, -1, "", "");
    }

    // Identity. Without a CATG right after the name, reading starts again at the block's
    // beginning, where PGNM stops every later step.
    const BlockIdentity identity = readBlockIdentity(data, in.size());
    if (identity.hasName)
        presetName = identity.name;
    if (identity.hasCategory)
    {
        // A category outside the list cannot be shown; a damaged one is left as it was.
        if (identity.category >= 0 && identity.category <= 10)
            presetCategory = identity.category;
        in.setCursor(in.block() + identity.end);
    }
    if (int fact; in.readInt("FACT", fact))
        isFactoryPreset = fact != 0;

    juce::String g, h;
    if (!in.readText("PTNG", g))
        g = currentG;
    if (!in.readText("PTNH", h))
        h = currentH;

    for (const auto& [tag, slot] : {std::pair{"WVFM", waveformSlot.get()}, std::pair{"FREQ", freqSlot.get()},
                                    std::pair{"RESO", resoSlot.get()}})
    {
        in.readText(tag, slot->text);
        changeFormula(slot, -1, g, h);
    }

    in.readText("HELP", helpText);
    if (int type; in.readInt("FTYP", type) && type >= 0 && type <= 4)
        filterType = type;

    // A block without POLY or PORT keeps the current mode and portamento, but the mode is
    // applied again all the same, as a new sound releases the notes still sounding.
    int mode = polyMode;
    if (int stored; in.readInt("POLY", stored) && stored >= 0 && stored <= 2)
        mode = stored;
    SetGobhonic(mode);

    float port = (float)portamento;
    if (float stored; in.readFloat("PORT", stored))
        parameterValue(stored, port);
    setParameterAndNotifyingHostIfItHasToBe(1, port);

    int flag = 1;
    sustainPedalMono = in.readInt("SPMN", flag) ? (flag != 0) : 1;
    retrigger = in.readInt("RTRG", flag) ? (flag != 0) : 1;
    releasePortamento = in.readInt("RELP", flag) ? (flag != 0) : 1;
    polySens = 0.5;
    if (float sens; in.readFloat("POLS", sens) && sens >= 0.0f && sens <= 1.0f)
        polySens = sens;
    updateChordSamples();

    if (float stored, vol; in.readFloat("VOLU", stored) && parameterValue(stored, vol))
        setParameterAndNotifyingHostIfItHasToBe(0, vol);

    // Formula slots. A chunk may only fill a slot some formula read so far has brought in;
    // each compilation may bring in higher-numbered slots for later chunks.
    while (in.remaining() >= 8 && in.textFits())
    {
        const int vco = in.indexedTag("VCO");
        const int y = vco == 0 ? in.indexedTag("EXP") : 0;
        if (vco == 0 && y == 0)
            break;
        CFormulEdit* slot = vco != 0 ? vcoSlots[vco - 1].get() : ySlots[y - 1].get();
        if (slot == nullptr)
        {
            in.skipChunk();
            continue;
        }
        const juce::String text = in.takeText();
        if (readsOnlyHigherSlots(text, vco != 0 ? vco : y))
        {
            slot->text = text;
            changeFormula(slot, -1, g, h);
        }
    }

    // Sliders and curves.
    while (in.remaining() > 0)
    {
        if (const int k = in.indexedTag("SLD"))
        {
            float stored, value;
            if (!in.readFloat(IndexedTag("SLD", k).tag, stored))
                break;
            if (parameterValue(stored, value))
                setParameterAndNotifyingHostIfItHasToBe(k + 1, value);
            continue;
        }

        CFuncDrawer* curve = nullptr;
        bool isWave = false;
        if (const int w = in.indexedTag("WAV"))
        {
            curve = waveCurves[w - 1].get();
            isWave = true;
        }
        else if (const int gk = in.indexedTag("GGG"))
            curve = gCurves[gk - 1].get();
        else if (const int e = in.indexedTag("ENV"))
            curve = envCurves[e - 1].get();
        else if (const int r = in.indexedTag("REL"))
            curve = relCurves[r - 1].get();
        else
            break;

        if (curve == nullptr)
        {
            in.skipChunk();
            continue;
        }
        const char* cursor = in.cursor() + 4;
        curve->readDataChunk(cursor, in.block(), in.size());
        in.setCursor(cursor);
        if (isWave)
            updateWaveForm(curve);
    }

    setBlocks(-1);
}

bool ZimlaAudioProcessor::readsOnlyHigherSlots(const juce::String& text, int k)
{
    // What the editor's order rule guarantees: a slot reads only higher-numbered VCO and Y
    // slots, so no slot can ever read itself, directly or through others.
    const juce::String expanded = InlineSubtititute(text);
    for (const char* name : {"VCO", "Y"})
        for (int index : find(expanded, name))
            if (index < k)
                return false;
    return true;
}
