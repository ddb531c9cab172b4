// The sound as a preset block: getStateInformation writes every setting, formula, slider and
// curve as chunks; setStateInformation reads such a block back under the engine lock. The
// chunk layout is in presets/readAndWriteDataChunk.h.
#include "engine/ZimlaEngine.h"

#include "presets/PresetStores.h"
#include "presets/readAndWriteDataChunk.h"

#include <algorithm>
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

// What the reader does with stored values. Settings and host parameters are taken as read,
// also outside the range the editor offers (a host may set them so too), wherever the engine
// handles them safely:
// - a number that is not finite is no value: the field keeps its value, as without its chunk;
// - a filter type outside 0..4 or a voice mode outside 0..2 means nothing: likewise ignored;
// - a slider below 0 reads as 0, since formulas are type-checked on X1..X9 never being
//   negative (a divisor "X1 + 1" must stay positive);
// - the chord window a large POLS gives is bounded by the engine, not here;
// - the category is kept as read; the stores treat one outside their list as a free slot.

/** A stored setting or host parameter: finite, or no value at all. */
bool finiteValue(float stored, float& value)
{
    if (!std::isfinite(stored))
        return false;
    value = stored;
    return true;
}
} // namespace

//==============================================================================
// Writer

void ZimlaEngine::getStateInformation(juce::MemoryBlock& destData)
{
    getStateInformation(destData, true, true);
    // After everything else: a reader that does not know the chunk stops there, having read
    // the whole sound.
    writeDataChunkInt(destData, "QUAL", outputQuality);
    writeInstanceChunks(destData);
    // The host's program goes with the session, so that a host restoring the program it
    // remembers beside the state finds it current already.
    writeDataChunkInt(destData, "PROG", currentProgram.load());
    // The editor's size is the instance's, not the sound's: only a zoom the user chose. ZOOM
    // holds it in whole percent; ZOMF, after it, the exact figure of a size the host's window
    // was dragged to, so that the session reopens at that size to the pixel.
    if (const float zoom = editorZoom.load(); zoom > 0.0f)
    {
        writeDataChunkInt(destData, "ZOOM", juce::roundToInt(zoom));
        writeDataChunkFloat(destData, "ZOMF", zoom);
    }
}

void ZimlaEngine::getStateInformation(juce::MemoryBlock& block, bool withIdentity, bool withVolume)
{
    if (withIdentity)
    {
        writeDataChunkWithTextEdit(block, "PGNM", presetName);
        writeDataChunkInt(block, "CATG", presetCategory);
        writeDataChunkInt(block, "FACT", isFactoryPreset ? 1 : 0);
    }
    const SoundProgram& sound = *program;
    writeDataChunkWithTextEdit(block, "PTNG", sound.pattern(true));
    writeDataChunkWithTextEdit(block, "PTNH", sound.pattern(false));
    writeDataChunkWithTextEdit(block, "WVFM", sound.waveform()->text);
    writeDataChunkWithTextEdit(block, "FREQ", sound.frequency()->text);
    writeDataChunkWithTextEdit(block, "RESO", sound.resonance()->text);
    writeDataChunkWithTextEdit(block, "HELP", helpText);

    writeDataChunkInt(block, "FTYP", filterType);
    writeDataChunkInt(block, "POLY", voices.mode());
    writeDataChunkFloat(block, "PORT", (float)portamento);
    writeDataChunkInt(block, "SPMN", sustainPedalMono);
    writeDataChunkInt(block, "RTRG", retrigger);
    writeDataChunkInt(block, "RELP", releasePortamento);
    writeDataChunkFloat(block, "POLS", (float)polySens);
    if (withVolume)
        writeDataChunkFloat(block, "VOLU", (float)volume);

    for (int k = 1; k <= numSlots; ++k)
    {
        if (const CFormulEdit* vco = sound.vco(k - 1))
            writeDataChunkWithTextEdit(block, IndexedTag("VCO", k).tag, vco->text);
        if (const CFormulEdit* y = sound.y(k - 1))
            writeDataChunkWithTextEdit(block, IndexedTag("EXP", k).tag, y->text);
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

void ZimlaEngine::setStateInformation(const void* data, int sizeInBytes)
{
    const int end = readSound(data, sizeInBytes);
    ChunkReader in(data, sizeInBytes);
    in.setCursor(in.block() + end);
    int quality = (int)OutputQuality::classic;
    if (int stored; in.readInt("QUAL", stored) && stored == (int)OutputQuality::clean)
        quality = stored;
    setOutputQuality(OutputQuality(quality));
    readInstanceChunks(in);
    // A session saved without its program names it by the sound, when that is a factory one.
    if (int stored; in.readInt("PROG", stored) && stored >= 0 && stored < factoryPresetCount)
        currentProgram = stored;
    else if (const int index = isFactoryPreset ? factoryPresetIndexOf(presetName) : -1; index >= 0)
        currentProgram = index;
    if (int stored; in.readInt("ZOOM", stored) && stored >= 25 && stored <= 400)
    {
        editorZoom = (float)stored;
        if (float exact; in.readFloat("ZOMF", exact) && std::abs(exact - (float)stored) <= 0.5f)
            editorZoom = exact;
    }
    lastStateRestoreMilliseconds = steadyMilliseconds();
    ++hostSoundChanges;
}

int ZimlaEngine::readSound(const void* data, int sizeInBytes, bool keepHeldNotes)
{
    const int end = readState(data, sizeInBytes, keepHeldNotes);
    // A host may answer a notification by calling into the processor, perhaps from its own
    // thread: none is sent while the engine lock is held.
    sendHeldParameterNotifications();
    return end;
}

int ZimlaEngine::readState(const void* data, int sizeInBytes, bool keepHeldNotes)
{
    // Everything the block says is read, compiled and built first, beside the sound that
    // plays; the engine lock is taken at the end, for the exchange and the settings.
    ChunkReader in(data, sizeInBytes);
    auto next = std::make_unique<SoundProgram>(*this);

    // Identity. Without a CATG right after the name, reading starts again at the block's
    // beginning, where PGNM stops every later step.
    const BlockIdentity identity = readBlockIdentity(data, in.size());
    if (identity.hasName)
        presetName = identity.name;
    if (identity.hasCategory)
    {
        presetCategory = identity.category;
        in.setCursor(in.block() + identity.end);
    }
    if (int fact; in.readInt("FACT", fact))
        isFactoryPreset = fact != 0;

    // A block without patterns keeps the current ones.
    juce::String g, h;
    if (!in.readText("PTNG", g))
        g = program->pattern(true);
    if (!in.readText("PTNH", h))
        h = program->pattern(false);

    // A formula the block holds but that does not compile is reported: the first such message
    // is kept, which later successful compilations would otherwise clear.
    juce::String refusal;
    auto compile = [&](CFormulEdit* slot, const juce::String& name)
    {
        const juce::String stored = slot->text;
        if (!next->changeFormula(slot, mainSlotNumber, g, h) && refusal.isEmpty())
            refusal = name + " \"" + stored + "\": " + next->message;
    };

    for (const auto& [tag, slot] : {std::pair{"WVFM", next->waveform()}, std::pair{"FREQ", next->frequency()},
                                    std::pair{"RESO", next->resonance()}})
    {
        in.readText(tag, slot->text);
        compile(slot, tag);
    }

    in.readText("HELP", helpText);
    int type = filterType;
    if (int stored; in.readInt("FTYP", stored) && stored >= filterLowPass12 && stored <= filterOff)
        type = stored;

    // A block without POLY or PORT keeps the current mode and portamento, but the mode is
    // applied again all the same, as a new sound releases the notes still sounding. An undo
    // step is the same sound a moment ago: the keys held go on sounding with it, unless the
    // mode itself changes, whose note lists do not carry over.
    int mode = voices.mode();
    if (int stored; in.readInt("POLY", stored) && stored >= monophonicMode && stored <= monopolyMode)
        mode = stored;

    float port = (float)portamento;
    if (float stored; in.readFloat("PORT", stored))
        finiteValue(stored, port);

    int flag = 1;
    const int spmn = in.readInt("SPMN", flag) ? (flag != 0) : 1;
    const int rtrg = in.readInt("RTRG", flag) ? (flag != 0) : 1;
    const int relp = in.readInt("RELP", flag) ? (flag != 0) : 1;
    double sens = 0.5;
    if (float stored, value; in.readFloat("POLS", stored) && finiteValue(stored, value))
        sens = value;
    std::optional<float> vol;
    if (float stored, value; in.readFloat("VOLU", stored) && finiteValue(stored, value))
        vol = value;

    // Formula slots. A chunk may only fill a slot some formula read so far has brought in;
    // each compilation may bring in further slots for later chunks. A slot may read lower-
    // numbered ones too; compiling refuses only a slot that would read itself.
    while (in.remaining() >= 8 && in.textFits())
    {
        const int vco = in.indexedTag("VCO");
        const int y = vco == 0 ? in.indexedTag("EXP") : 0;
        if (vco == 0 && y == 0)
            break;
        CFormulEdit* slot = vco != 0 ? next->vco(vco - 1) : next->y(y - 1);
        if (slot == nullptr)
        {
            in.skipChunk();
            continue;
        }
        slot->text = in.takeText();
        compile(slot, vco != 0 ? "VCO" + juce::String(vco) : "Y" + juce::String(y));
    }

    // A formula that compiled when it was read may stop compiling against the slots read after
    // it, and a refused slot's dependents may then be left with nothing to read. A sound in
    // which some slot does not compile cannot be played: the block's formulas give way to a
    // silent sound, and the refusal names the first such slot.
    juce::String broken;
    for (const auto& [tag, slot] : {std::pair{"WVFM", next->waveform()}, std::pair{"FREQ", next->frequency()},
                                    std::pair{"RESO", next->resonance()}})
        if (broken.isEmpty() && !SoundProgram::compiled(slot))
            broken = juce::String(tag) + " \"" + slot->text + "\"";
    for (int k = 0; k < numSlots && broken.isEmpty(); ++k)
    {
        if (const auto* vco = next->vco(k); vco != nullptr && !SoundProgram::compiled(vco))
            broken = "VCO" + juce::String(k + 1) + " \"" + vco->text + "\"";
        else if (const auto* yk = next->y(k); yk != nullptr && !SoundProgram::compiled(yk))
            broken = "Y" + juce::String(k + 1) + " \"" + yk->text + "\"";
    }
    if (broken.isNotEmpty())
    {
        if (refusal.isEmpty())
            refusal = broken + ": it no longer compiles with the slots read after it";
        next = std::make_unique<SoundProgram>(*this);
        next->setPatternText(true, g);
        next->setPatternText(false, h);
    }

    // Sliders and curves: the curves are those the formulas now use, all new.
    CurveSet curves = prepareCurves(*next, true);
    std::optional<float> sliders[numSlots];
    while (in.remaining() > 0)
    {
        if (const int k = in.indexedTag("SLD"))
        {
            float stored, value;
            if (!in.readFloat(IndexedTag("SLD", k).tag, stored))
                break;
            if (finiteValue(stored, value))
                sliders[k - 1] = std::max(value, 0.0f);
            continue;
        }

        CFuncDrawer* curve = nullptr;
        if (const int w = in.indexedTag("WAV"))
            curve = curves.wave[w - 1].get();
        else if (const int gk = in.indexedTag("GGG"))
            curve = curves.g[gk - 1].get();
        else if (const int e = in.indexedTag("ENV"))
            curve = curves.env[e - 1].get();
        else if (const int r = in.indexedTag("REL"))
            curve = curves.rel[r - 1].get();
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
    }

    adoptProgram(std::move(next), std::move(curves),
                 [&]
                 {
                     // A new sound does not ring on with the old one's filter state; notes kept
                     // sounding keep theirs, or the filter would click.
                     if (!keepHeldNotes)
                         for (int v = 0; v < voiceCount; ++v)
                             for (int i = 0; i < 3; ++i)
                                 filterX[v][i] = filterY[v][i] = filterS[v][i] = 0.0;
                     filterType = type;
                     if (!keepHeldNotes || mode != voices.mode())
                         SetGobhonic(mode);
                     setParameterNotifyingLater(portamentoParameter, port);
                     sustainPedalMono = spmn;
                     retrigger = rtrg;
                     releasePortamento = relp;
                     polySens = sens;
                     updateChordSamples();
                     if (vol)
                         setParameterNotifyingLater(volumeParameter, *vol);
                     for (int k = 0; k < numSlots; ++k)
                         if (sliders[k])
                             setParameterNotifyingLater(firstSliderParameter + k, *sliders[k]);
                 });
    pendingMessage = refusal;
    return (int)(in.cursor() - in.block());
}
