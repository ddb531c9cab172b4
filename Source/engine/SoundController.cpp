// The door's operations, each in terms of the processor's own.
#include "engine/SoundController.h"

#include "engine/ZimlaEngine.h"
#include "formula/FormulaRefusal.h"
#include "presets/PresetFiles.h"
#include "presets/PresetStores.h"
#include "presets/readAndWriteDataChunk.h"

#include <utility>

// Gives callers plain operations on one synthesiser engine and passes the work on to it. Calls go
// through the engine reference p: formulas, curves, settings, tuning and preset data stay in the
// engine, and this layer converts types and slot numbers on the way in and out. Some changes take
// the engine lock here, some inside the engine's own call, and curve edits use a flag on the curve
// instead. Preset file work goes to free functions of the preset code. The offline probe render
// builds a second engine with a door of its own and fills it from this one's state.
void EngineDeleter::operator()(ZimlaEngine* engine) const
{
    delete engine;
}

// Keeps a reference to an engine owned elsewhere, so the engine must outlive this object.
SoundController::SoundController(ZimlaEngine& engine) : p(engine) {}

EnginePtr SoundController::createEngine()
{
    return EnginePtr(new ZimlaEngine());
}

juce::String SoundController::hostParameterName(HostParameter index)
{
    return ZimlaEngine::getParameterName(index);
}

//==============================================================================
// Playing an engine of one's own

void SoundController::prepareToPlay(double sampleRate, int blockLength)
{
    p.prepareToPlay(sampleRate, blockLength);
}

void SoundController::releaseResources()
{
    p.releaseResources();
}

void SoundController::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    p.processBlock(buffer, midi);
}

int SoundController::latencySamples() const
{
    return p.getLatencySamples();
}

juce::MemoryBlock SoundController::hostState() const
{
    juce::MemoryBlock state;
    p.getStateInformation(state);
    return state;
}

void SoundController::setHostState(const juce::MemoryBlock& state)
{
    p.setStateInformation(state.getData(), (int)state.getSize());
}

//==============================================================================
// Settings and identity

SoundSettings SoundController::settings() const
{
    SoundSettings s;
    s.filterType = FilterType(p.settings().filterType.load());
    s.voiceMode = p.voicePool().mode();
    s.portamento = p.settings().portamento;
    // The line switches are stored as numbers: setLineSwitch writes 1 or 0, and any nonzero value
    // reads back as on.
    s.sustainPedalMono = p.settings().sustainPedalMono != 0;
    s.retrigger = p.settings().retrigger != 0;
    s.releasePortamento = p.settings().releasePortamento != 0;
    s.chordSensitivity = p.settings().polySens;
    s.volume = p.settings().volume;
    for (int k = 0; k < slotCount; ++k)
        s.sliders[(size_t)k] = p.settings().sliderValues[k];
    s.multithreading = p.settings().multiThread;
    return s;
}

SoundIdentity SoundController::identity() const
{
    return {p.document().presetName, p.document().presetCategory, p.document().isFactoryPreset,
            p.document().helpText};
}

OutputQuality SoundController::quality() const
{
    return OutputQuality(p.settings().outputQuality.load());
}

void SoundController::setQuality(OutputQuality quality)
{
    p.setOutputQuality(quality);
}

bool SoundController::loadScale(const juce::String& sclText, juce::String& error)
{
    // Scale and keyboard map are set together, so the current map is handed back as text along
    // with the new scale. loadKeyboardMap does the same the other way round.
    return setTuning(sclText, keyboardMapText(), error);
}

bool SoundController::loadKeyboardMap(const juce::String& kbmText, juce::String& error)
{
    return setTuning(scaleText(), kbmText, error);
}

// Returns true when the engine accepts both texts. `error` is written only on a refusal, so after
// a success it still holds whatever the caller had in it.
bool SoundController::setTuning(const juce::String& sclText, const juce::String& kbmText, juce::String& error)
{
    std::string why;
    if (p.setTuning(sclText.toStdString(), kbmText.toStdString(), why))
        return true;
    error = juce::String::fromUTF8(why.c_str());
    return false;
}

void SoundController::setEqualTemperament()
{
    std::string unused;
    p.setTuning({}, {}, unused);
}

juce::String SoundController::tuningName() const
{
    return juce::String::fromUTF8(p.tuning().name().c_str());
}

juce::String SoundController::scaleText() const
{
    return juce::String::fromUTF8(p.tuning().scale().c_str());
}

juce::String SoundController::keyboardMapText() const
{
    return juce::String::fromUTF8(p.tuning().keyboardMap().c_str());
}

bool SoundController::mpe() const
{
    return p.noteExpression().on;
}

int SoundController::mpeBendRange() const
{
    return p.noteExpression().bendRange;
}

void SoundController::setMpe(bool on, int bendRange)
{
    p.setMpe(on, bendRange);
}

void SoundController::setFilterType(FilterType type)
{
    p.settings().filterType = type;
}

void SoundController::setLineSwitch(LineSwitch which, bool on)
{
    switch (which)
    {
        case LineSwitch::sustainPedalMono:
            p.settings().sustainPedalMono = on ? 1 : 0;
            break;
        case LineSwitch::retrigger:
            p.settings().retrigger = on ? 1 : 0;
            break;
        case LineSwitch::releasePortamento:
            p.settings().releasePortamento = on ? 1 : 0;
            break;
    }
}

void SoundController::setChordSensitivity(double sensitivity)
{
    p.settings().polySens = sensitivity;
    // Comes after the store because the update takes no argument: it has to find the new
    // sensitivity in the settings.
    p.updateChordSamples();
}

void SoundController::setVoiceMode(VoiceMode mode)
{
    p.SetGobhonic(mode); // takes the engine lock
}

void SoundController::setMultithreading(bool on)
{
    // Held to the end of the function, so the switch cannot change while another thread holds the
    // engine lock.
    const juce::ScopedLock engineLock(p);
    p.settings().multiThread = on;
}

void SoundController::setHostParameter(HostParameter index, float value)
{
    p.setParameterAndNotifyingHostIfItHasToBe(index, value);
}

void SoundController::setHelpLine(const juce::String& text)
{
    p.document().helpText = text;
}

void SoundController::setIdentity(const juce::String& name, int category, bool factory)
{
    p.document().presetName = name;
    p.document().presetCategory = category;
    p.document().isFactoryPreset = factory;
}

bool SoundController::isModified() const
{
    return p.document().presetModified;
}

void SoundController::setModified(bool modified)
{
    p.document().presetModified = modified;
}

int SoundController::hostSoundChanges() const
{
    return p.hostSession().hostSoundChanges.load();
}

float SoundController::editorZoom() const
{
    return p.hostSession().editorZoom.load();
}

void SoundController::setEditorZoom(float percent)
{
    p.hostSession().editorZoom = percent;
}

//==============================================================================
// Formulas

namespace
{
/** The engine's slot object and slot number, or null. */
std::pair<CFormulEdit*, int> engineSlot(const ZimlaEngine& p, FormulaSlot slot)
{
    // Slot numbers count from 1 while the engine's arrays count from 0: VCO 1 is vco(0), and
    // number 0 or slotCount + 1 yields no slot. Only the vco and y kinds look at the number; the
    // other three ignore it.
    const bool numbered = slot.number >= 1 && slot.number <= slotCount;
    switch (slot.kind)
    {
        case FormulaSlot::waveform:
            return {p.sound().waveform(), mainSlotNumber};
        case FormulaSlot::frequency:
            return {p.sound().frequency(), mainSlotNumber};
        case FormulaSlot::resonance:
            return {p.sound().resonance(), mainSlotNumber};
        case FormulaSlot::vco:
            if (numbered)
                return {p.sound().vco(slot.number - 1), vcoSlotNumber(slot.number - 1)};
            break;
        case FormulaSlot::y:
            if (numbered)
                return {p.sound().y(slot.number - 1), ySlotNumber(slot.number - 1)};
            break;
    }
    // Reached by a vco or y slot whose number is out of range. The slot number returned here means
    // nothing; callers go by the null pointer.
    return {nullptr, mainSlotNumber};
}
} // namespace

bool SoundController::slotExists(FormulaSlot slot) const
{
    return engineSlot(p, slot).first != nullptr;
}

juce::String SoundController::formulaText(FormulaSlot slot) const
{
    // A missing slot gives an empty text, the same as a slot whose formula is empty; slotExists
    // tells the two apart.
    const auto* s = engineSlot(p, slot).first;
    return s != nullptr ? s->text : juce::String();
}

// Builds the name from the number as given, without a range check: vco with number 2 gives "VCO2
// freq". setFormula puts this name in front of its refusal messages.
juce::String SoundController::fieldName(FormulaSlot slot)
{
    switch (slot.kind)
    {
        case FormulaSlot::waveform:
            return "wave form";
        case FormulaSlot::frequency:
            return "frequency";
        case FormulaSlot::resonance:
            return "resonance";
        case FormulaSlot::vco:
            return "VCO" + juce::String(slot.number) + " freq";
        case FormulaSlot::y:
            return "Y" + juce::String(slot.number);
    }
    return {};
}

// Returns true when the engine takes the text. On a refusal it returns false and, if `why` is
// given and the slot exists, fills it with a message that names the field, plus the position and
// length of the failing part when the compiler was the one to refuse.
bool SoundController::setFormula(FormulaSlot slot, const juce::String& text, FormulaRefusal* why)
{
    const auto [s, number] = engineSlot(p, slot);
    if (p.setFormula(s, number, text)) // takes the engine lock
    {
        // Cleared on success too, so a caller that reuses one refusal object does not see the
        // message of an earlier attempt.
        if (why != nullptr)
            *why = {};
        return true;
    }
    // Without `why`, the engine's pending message stays where it is, and takeCompileMessage can
    // still fetch it.
    if (s == nullptr || why == nullptr)
        return false;

    // The slot is back at its last good text. The compiler is asked once more about the typed
    // one, now to say where it fails; that answer stands only when the refusal was the
    // compiler's (the order and type rules of the slots come before or after it).
    FormulaRefusal refusal{p.document().pendingMessage};
    const ParseRefusal parse = describeRefusal(text, p.sound().pattern(true), p.sound().pattern(false), &p);
    // Equal messages show that the second compile failed for the reason the engine gave. If they
    // differ, or the compiler has no complaint, the engine's own message is kept, without a
    // position from the compiler.
    if (parse.compilerMessage.isNotEmpty() && parse.compilerMessage == p.document().pendingMessage)
        refusal = {parse.message, parse.position, parse.length};
    // Only the message gains the prefix; position and length are left as they were and do not
    // count the added characters.
    refusal.message = fieldName(slot) + ": " + refusal.message;
    *why = refusal;
    // The caller now has the message in `why`, so it is removed here; otherwise takeCompileMessage
    // would report the same refusal a second time.
    p.document().pendingMessage.clear();
    return false;
}

int SoundController::formulaTypeFlags(FormulaSlot slot) const
{
    const auto* s = engineSlot(p, slot).first;
    // 0 also stands for a missing slot and for one that holds no analysis.
    return s != nullptr && s->anal != nullptr ? s->anal->typeFlags : 0;
}

juce::String SoundController::pattern(Pattern which) const
{
    return p.sound().pattern(which == Pattern::g);
}

bool SoundController::setPattern(Pattern which, const juce::String& body)
{
    return p.changeSubstitutePattern(which == Pattern::g, body); // takes the engine lock
}

SymbolsInUse SoundController::symbolsInUse() const
{
    SymbolsInUse used;
    for (int k = 0; k < slotCount; ++k)
        used.sliders[(size_t)k] = p.sound().usesSymbol(k);
    used.velocity = p.sound().usesSymbol(SoundProgram::usedVelocity);
    used.pitchBend = p.sound().usesSymbol(SoundProgram::usedPitchBend);
    used.modWheel = p.sound().usesSymbol(SoundProgram::usedModWheel);
    used.aftertouch = p.sound().usesSymbol(SoundProgram::usedAftertouch);
    return used;
}

juce::String SoundController::takeCompileMessage()
{
    // Hands over the message and leaves an empty one, so a second call returns nothing until the
    // engine sets another.
    return std::exchange(p.document().pendingMessage, juce::String());
}

bool SoundController::takeSaturation()
{
    // Reads and clears in one atomic step, so a signal raised between a read and a separate clear
    // cannot be lost. Relaxed order is enough for a bare flag, but it makes no other data of the
    // raising thread visible.
    return p.counters().saturationSignal.exchange(false, std::memory_order_relaxed);
}

//==============================================================================
// Seeing the signal

void SoundController::setProbe(ProbePoint point)
{
    p.signalProbe().setPoint(point);
}

ProbePoint SoundController::probePoint() const
{
    return p.signalProbe().point();
}

int SoundController::readProbe(SignalProbe::Frame* dest, int max)
{
    return p.signalProbe().read(dest, max);
}

void SoundController::discardProbe()
{
    p.signalProbe().discard();
}

ProbedVoice SoundController::probedVoice() const
{
    return p.signalProbe().probedVoice();
}

BlockLoad SoundController::blockLoad() const
{
    return p.signalProbe().load();
}

bool SoundController::takeGuardTrip(GuardTrip& trip)
{
    return p.healthGuard().take(trip);
}

// Plays one note, velocity 100 and never released, through a private engine set up like this one,
// and returns what its probe recorded at `point`. The live engine is only read, so its voices and
// its own probe are not disturbed. Rendering goes in whole blocks: 0.5 s at 44.1 kHz is 22 050
// samples, which takes 44 blocks or 22 528 samples.
std::vector<SignalProbe::Frame> SoundController::renderProbeOffline(ProbePoint point, int note,
                                                                    double seconds) const
{
    ZimlaEngine copy;
    // Declared after the engine it refers to, so it is destroyed first.
    SoundController door(copy);
    door.setQuality(quality());
    door.restore(snapshot(false, true));
    std::string unused; // the tuning was read once already: it reads again
    copy.setTuning(p.tuning().scale(), p.tuning().keyboardMap(), unused);
    // Set without the lock, since no other thread knows this engine.
    copy.settings().multiThread = false;
    // The host rate is 0 until the first prepareToPlay; 44.1 kHz then stands in.
    const double rate = p.hostSampleRate > 0.0 ? p.hostSampleRate : 44100.0;
    constexpr int block = 512;
    copy.prepareToPlay(rate, block);
    copy.signalProbe().setPoint(point);

    const int total = (int)(seconds * rate);
    std::vector<SignalProbe::Frame> frames;
    // Room for one frame per internal sample, plus one block at four times the host rate, the
    // highest band (quadRate). The rate is read after prepareToPlay, which sets it.
    frames.reserve((size_t)(seconds * copy.internalRate) + block * 4);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    std::vector<SignalProbe::Frame> chunk(block * 4);
    for (int start = 0; start < total; start += block)
    {
        // Emptied before every block, so the note-on added for the first one is not played again.
        midi.clear();
        if (start == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)100), 0);
        copy.processBlock(buffer, midi);
        // Drained after each block until the probe has nothing left, so that frames do not pile up
        // over a long render.
        for (int got; (got = copy.signalProbe().read(chunk.data(), (int)chunk.size())) > 0;)
            frames.insert(frames.end(), chunk.begin(), chunk.begin() + got);
    }
    copy.releaseResources();
    return frames;
}

//==============================================================================
// Curves

CFuncDrawer* SoundController::curve(CurveFamily family, int k0) const
{
    // k0 counts from 0, unlike the number in a FormulaSlot. The pointer returned still belongs to
    // the engine's curve set.
    if (k0 < 0 || k0 >= slotCount)
        return nullptr;
    switch (family)
    {
        case CurveFamily::wave:
            return p.curves().waveCurves[k0].get();
        case CurveFamily::transfer:
            return p.curves().gCurves[k0].get();
        case CurveFamily::envelope:
            return p.curves().envCurves[k0].get();
        case CurveFamily::release:
            return p.curves().relCurves[k0].get();
    }
    return nullptr;
}

void SoundController::beginCurveEdit(CFuncDrawer& curve)
{
    // Release order: a thread that reads the flag with acquire and sees it set also sees what this
    // thread wrote before.
    curve.isBeingEdited.store(true, std::memory_order_release);
}

void SoundController::endCurveEdit(CFuncDrawer& curve)
{
    // Marked again in case the edit began elsewhere: until the new tables are in, the engine
    // plays the curve itself, as it now is.
    curve.isBeingEdited.store(true, std::memory_order_release);
    // Must stay between the two stores: the tables may be rebuilt without the engine lock only
    // while the curve is marked as being edited.
    p.updateWaveForm(&curve);
    // Cleared last, with release order, so a thread that acquires the cleared flag also sees the
    // finished tables.
    curve.isBeingEdited.store(false, std::memory_order_release);
}

//==============================================================================
// The sound as a block, and the preset stores

juce::MemoryBlock SoundController::snapshot(bool withIdentity, bool withVolume) const
{
    juce::MemoryBlock block;
    p.getStateInformation(block, withIdentity, withVolume);
    return block;
}

void SoundController::restore(const juce::MemoryBlock& block, bool keepHeldNotes)
{
    p.readSound(block.getData(), (int)block.getSize(), keepHeldNotes);
}

bool SoundController::presetNameAndCategory(PresetAddress preset, juce::String& name, int& category)
{
    return readPresetNameAndCategory(preset.factory, preset.index, name, category);
}

void SoundController::loadPreset(PresetAddress preset)
{
    p.load(preset.factory, preset.index);
}

bool SoundController::writeUserPreset(const juce::MemoryBlock& block, int index)
{
    // The leading :: picks the free function of the preset code. Without it the name would resolve
    // to this member, which would call itself. The same holds for the other preset wrappers below
    // that share a name with their function.
    return ::writeUserPreset(block, index);
}

bool SoundController::deleteUserPreset(int index)
{
    return ::deleteUserPreset(index);
}

bool SoundController::userPresetFileExists(int index)
{
    return ::userPresetFileExists(index);
}

bool SoundController::overwriteUserPreset(const juce::MemoryBlock& block, int index,
                                          const juce::String& expectedName)
{
    return ::overwriteUserPreset(block, index, expectedName);
}

int SoundController::writeNewUserPreset(const juce::MemoryBlock& block)
{
    return ::writeNewUserPreset(block);
}

juce::File SoundController::userPresetFolder()
{
    return ::userPresetFolder();
}

bool SoundController::writeFactoryPresetSource(const juce::MemoryBlock& block, int index)
{
    return ::writeFactoryPresetSource(block, index);
}

bool SoundController::readSoundFile(const juce::File& file, juce::MemoryBlock& block)
{
    int size = 0;
    const auto bytes = createFileBuffer(file, size);
    // On failure `block` keeps its old contents.
    if (bytes == nullptr)
        return false;
    // Copies the bytes, since the file buffer is freed on return.
    block.replaceAll(bytes.get(), (size_t)size);
    return true;
}

bool SoundController::holdsSound(const juce::MemoryBlock& block)
{
    return blockHoldsSound(block.getData(), (int)block.getSize());
}

bool SoundController::writeSoundFile(const juce::MemoryBlock& block, const juce::File& file)
{
    return replaceFileWithBlock(file, block);
}

//==============================================================================
// MIDI-in filter, and what the tools ask

MidiInFilterSettings SoundController::midiInFilter() const
{
    // Filled by position, so the order here must follow the fields of MidiInFilterSettings; two
    // notes swapped would still compile.
    return {p.filterMidiChannel, p.midiChannel, p.filterMidiRange, p.lowestNote, p.highestNote};
}

void SoundController::setTimedMidiSource(TimedMidiSource* source)
{
    // Keeps the source from being exchanged while another thread holds the engine lock.
    const juce::ScopedLock engineLock(p);
    p.setTimedMidiSource(source);
}

void SoundController::setMidiInFilter(const MidiInFilterSettings& filter)
{
    p.filterMidiChannel = filter.filterChannel;
    p.midiChannel = filter.channel;
    p.filterMidiRange = filter.filterRange;
    p.lowestNote = filter.lowestNote;
    p.highestNote = filter.highestNote;
}

void SoundController::setRandomSeed(juce::uint64 seed)
{
    p.setRandomSeed(seed);
}

bool SoundController::isPrepared() const
{
    return p.isPrepared();
}

EngineFacts SoundController::facts() const
{
    // Also filled by position. Internal rate, block size and wave levels date from the last
    // prepareToPlay, while the counters are loaded one after another at the time of the call.
    return {p.internalRate,
            p.blockSize,
            p.settings().chordSamples,
            p.waveLevels,
            p.counters().saturatedSamples.load(),
            p.counters().nonFiniteSamples.load(),
            p.counters().clippedSamples.load()};
}

void SoundController::setRunAtHostRate(bool on)
{
    // Takes effect at the next prepareToPlay, which derives rate, block size and wave tables from
    // it. With a 44.1 kHz host and blocks of 512, the usual internal rate is 88.2 kHz with blocks
    // of 1024; switched on, it is 44.1 kHz with blocks of 512, and raisedRate is ignored.
    p.runAtHostRate = on;
}
