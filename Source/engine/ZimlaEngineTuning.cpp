// The instance's tuning and MPE switch. Like the output quality they belong to the instance, not
// to the sound: presets do not carry them, the host state does, in chunks after the sound.
#include "engine/ZimlaEngine.h"

#include "presets/readAndWriteDataChunk.h"

#include <algorithm>

namespace
{
// A host state's instance chunks, after QUAL: the scale's and the map's texts (empty for
// twelve-tone equal and the map's defaults), the MPE switch and the member channels' bend range.
constexpr const char* scaleTag = "TSCL";
constexpr const char* mapTag = "TKBM";
constexpr const char* mpeTag = "MPEM";
constexpr const char* bendRangeTag = "MPEB";
} // namespace

bool ZimlaEngine::setTuning(const std::string& scaleText, const std::string& mapText, std::string& error)
{
    InstanceTuning next = instanceTuning;
    if (!next.set(scaleText, mapText, error))
        return false;
    float table[128];
    std::array<bool, 128> sounds{};
    const KeyTuning& keys = next.keys();
    for (size_t k = 0; k < 128; ++k)
    {
        sounds[k] = keys.sounds[k];
        // A key without a degree keeps a frequency all the same, in case a line note glides
        // back to it after the tuning changed under a held key: f stays positive.
        table[k] = (float)(sounds[k] ? keys.frequency[k] : 8.175798915636872 * std::exp2((double)k / 12.0));
    }
    {
        const juce::ScopedLock engineLock(*this);
        std::copy(std::begin(table), std::end(table), noteFrequency);
        keySounds = sounds;
    }
    instanceTuning = std::move(next);
    return true;
}

void ZimlaEngine::setMpe(bool on, int bendRange)
{
    expression.bendRange = std::clamp(bendRange, 1, 96);
    expression.on = on;
    mpeZone = on;
}

void ZimlaEngine::writeInstanceChunks(juce::MemoryBlock& block) const
{
    writeDataChunkWithTextEdit(block, scaleTag, juce::String::fromUTF8(instanceTuning.scale().c_str()));
    writeDataChunkWithTextEdit(block, mapTag, juce::String::fromUTF8(instanceTuning.keyboardMap().c_str()));
    writeDataChunkInt(block, mpeTag, expression.on ? 1 : 0);
    writeDataChunkInt(block, bendRangeTag, expression.bendRange);
}

void ZimlaEngine::readInstanceChunks(ChunkReader& in)
{ // A state without these chunks (saved before they existed) is twelve-tone equal with MPE
    // off. A tuning the reader refuses now (a damaged state) is equal temperament too.
    juce::String scale, map;
    in.readText(scaleTag, scale);
    in.readText(mapTag, map);
    int mpe = 0, range = MpeExpression::defaultBendRange;
    in.readInt(mpeTag, mpe);
    in.readInt(bendRangeTag, range);
    std::string error;
    if (!setTuning(scale.toStdString(), map.toStdString(), error))
        setTuning({}, {}, error);
    setMpe(mpe == 1, range);
}
