// The preset block: what the writer emits, what the reader restores, the defaults of missing
// chunks, and damaged blocks that must load partially without reading outside the block.
#include "presets/PresetTestSupport.h"

#include "engine/RenderTestUtil.h"

#include "presets/PresetFiles.h"
#include <gtest/gtest.h>

#include <random>

namespace
{
using Points = CFuncDrawer::Points;

struct State : ::testing::Test
{
    State() { p.prepareToPlay(44100.0, 64); }

    bool wvfm(const char* text) { return p.setFormula(p.sound().waveform(), -1, text); }

    /** A sound that uses every kind of chunk: patterns, all main formulas, VCO and Y slots,
        every kind of curve with edited points, and settings away from their defaults. */
    static juce::String richName() { return juce::String::fromUTF8("Ünïcødé Lead ∑ 音"); }

    static void makeRichSound(ZimlaEngine& q)
    {
        q.document().presetName = richName();
        q.document().presetCategory = 3;
        q.document().isFactoryPreset = false;
        q.document().helpText = juce::String::fromUTF8("X1 Süße — ½");
        q.setFormula(q.sound().waveform(), -1, "g(WAVE1(VCO1), ENV2, 0) * 0.5 + G3(Y2) * 0.1");
        ASSERT_TRUE(q.changeSubstitutePattern(true, "x * y"));
        q.setFormula(q.sound().frequency(), -1, "h(X1, 0, 0) * 10000");
        ASSERT_TRUE(q.changeSubstitutePattern(false, "x + 0.1"));
        q.setFormula(q.sound().resonance(), -1, "X2");
        ASSERT_TRUE(q.setFormula(q.sound().vco(0), 0, "f * 2"));
        ASSERT_TRUE(q.setFormula(q.sound().y(1), 10, "X3 * 2 + Y5"));
        ASSERT_TRUE(q.setFormula(q.sound().y(4), 13, "sin(VCO6)"));
        ASSERT_TRUE(q.setFormula(q.sound().vco(5), 5, "f * 3"));

        for (auto* curve : {q.curves().waveCurves[0].get(), q.curves().gCurves[2].get(),
                            q.curves().envCurves[1].get(), q.curves().relCurves[1].get()})
        {
            ASSERT_NE(curve, nullptr);
            auto where = curve->points.begin();
            curve->insertAndUpdate(where, {curve->gridSize.x / 3, curve->gridSize.y / 4});
        }
        q.settings().filterType = 2;
        q.SetGobhonic(0);
        q.settings().portamento = 0.25;
        q.settings().sustainPedalMono = 0;
        q.settings().retrigger = 0;
        q.settings().releasePortamento = 0;
        q.settings().polySens = 0.75;
        q.settings().volume = 0.625;
        for (int k = 0; k < ZimlaEngine::numSlots; ++k)
            q.settings().sliderValues[k] = 0.0625 * (k + 1);
    }

    ZimlaEngine p;
};

void expectSameSound(ZimlaEngine& a, ZimlaEngine& b)
{
    EXPECT_EQ(a.sound().waveform()->text, b.sound().waveform()->text);
    EXPECT_EQ(a.sound().frequency()->text, b.sound().frequency()->text);
    EXPECT_EQ(a.sound().resonance()->text, b.sound().resonance()->text);
    EXPECT_EQ(a.sound().pattern(true), b.sound().pattern(true));
    EXPECT_EQ(a.sound().pattern(false), b.sound().pattern(false));
    EXPECT_EQ(a.document().helpText, b.document().helpText);
    for (int k = 0; k < ZimlaEngine::numSlots; ++k)
    {
        SCOPED_TRACE(k + 1);
        ASSERT_EQ(a.sound().vco(k) != nullptr, b.sound().vco(k) != nullptr);
        ASSERT_EQ(a.sound().y(k) != nullptr, b.sound().y(k) != nullptr);
        if (a.sound().vco(k))
            EXPECT_EQ(a.sound().vco(k)->text, b.sound().vco(k)->text);
        if (a.sound().y(k))
            EXPECT_EQ(a.sound().y(k)->text, b.sound().y(k)->text);
        EXPECT_EQ(a.settings().sliderValues[k], b.settings().sliderValues[k]);
        for (auto kind : {&SoundCurves::waveCurves, &SoundCurves::gCurves, &SoundCurves::envCurves,
                          &SoundCurves::relCurves})
        {
            const auto& ca = (a.curves().*kind)[k];
            const auto& cb = (b.curves().*kind)[k];
            ASSERT_EQ(ca != nullptr, cb != nullptr);
            if (ca)
            {
                EXPECT_EQ(ca->points, cb->points);
                EXPECT_EQ(ca->values, cb->values);
            }
        }
    }
    EXPECT_EQ(a.settings().filterType, b.settings().filterType);
    EXPECT_EQ(a.voicePool().mode(), b.voicePool().mode());
    EXPECT_EQ(a.settings().portamento, b.settings().portamento);
    EXPECT_EQ(a.settings().sustainPedalMono, b.settings().sustainPedalMono);
    EXPECT_EQ(a.settings().retrigger, b.settings().retrigger);
    EXPECT_EQ(a.settings().releasePortamento, b.settings().releasePortamento);
    EXPECT_EQ(a.settings().polySens, b.settings().polySens);
}
} // namespace

TEST(ChunkWriter, TextChunkIsTagLengthUtf8AndZero)
{
    juce::MemoryBlock b;
    writeDataChunkWithTextEdit(b, "HELPxyz", juce::String::fromUTF8("é1"));
    const unsigned char expected[] = {'H', 'E', 'L', 'P', 4, 0, 0, 0, 0xC3, 0xA9, '1', 0};
    ASSERT_EQ(b.getSize(), sizeof expected);
    EXPECT_EQ(std::memcmp(b.getData(), expected, sizeof expected), 0);

    writeDataChunkWithTextEdit(b, "PTNG", {});
    EXPECT_EQ(b.getSize(), sizeof expected + 9); // L = 1, just the zero byte
}

TEST(ChunkReader, TextStopsAtItsFirstZeroAndNeverLeavesTheChunk)
{
    // A zero inside the chunk ends the text; a chunk without zero ends at its stated length;
    // bytes that are not UTF-8 become replacement characters.
    EXPECT_EQ(textFromChunkBytes("ab\0cd", 5), "ab");
    EXPECT_EQ(textFromChunkBytes("abcd", 2), "ab");
    EXPECT_EQ(textFromChunkBytes("a\xC3", 2), juce::String::fromUTF8("a\xEF\xBF\xBD"));
    EXPECT_EQ(textFromChunkBytes("\xF0\x9F\x8E\xB9", 4), juce::String::fromUTF8("\xF0\x9F\x8E\xB9"));

    const auto block = BlockBuilder().raw("WVFM").int32(-5).raw("xyz").block;
    ChunkReader in(block.getData(), (int)block.getSize());
    juce::String text;
    EXPECT_FALSE(in.readText("WVFM", text)); // negative length: not taken
    EXPECT_EQ(in.position(), 0);
    in.skipChunk(); // counts as no payload
    EXPECT_EQ(in.position(), 8);
    in.skipChunk(); // no head left: to the end
    EXPECT_EQ(in.position(), (int)block.getSize());
}

TEST_F(State, WriteThenReadGivesBackTheWholeSound)
{
    makeRichSound(p);
    const auto block = stateOf(p, true, true);

    ZimlaEngine q;
    q.prepareToPlay(48000.0, 128);
    read(q, block);
    expectSameSound(p, q);
    EXPECT_EQ(q.document().presetName, p.document().presetName);
    EXPECT_EQ(q.document().presetCategory, 3);
    EXPECT_FALSE(q.document().isFactoryPreset);
    EXPECT_EQ(q.settings().volume, 0.625);
    EXPECT_EQ(q.document().pendingMessage, "");
    // Nothing is lost or added: the restored sound writes the same bytes.
    EXPECT_EQ(stateOf(q, true, true), block);

    // The writer appends; the host form carries both flags, then the output quality and the
    // instance's tuning and MPE switch (two empty texts, twelve-tone equal, and two integers),
    // and the host's program (the zoom only once the user chose one).
    juce::MemoryBlock host("ab", 2);
    p.getStateInformation(host);
    EXPECT_EQ(host.getSize(), block.getSize() + 2 + 8 + 2 * 9 + 2 * 8 + 8);
    EXPECT_EQ(std::memcmp(static_cast<const char*>(host.getData()) + 2, block.getData(), block.getSize()), 0);
}

TEST_F(State, IdentityAndVolumeTravelOnlyWithTheirFlags)
{
    makeRichSound(p);
    const struct
    {
        bool withIdentity, withVolume;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.withIdentity ? "identity " : "") + (c.withVolume ? "volume" : ""));
        ZimlaEngine q;
        q.document().presetName = "Before";
        q.document().presetCategory = 7;
        q.document().isFactoryPreset = true;
        q.settings().volume = 0.25;
        read(q, stateOf(p, c.withIdentity, c.withVolume));
        expectSameSound(p, q);
        EXPECT_EQ(q.document().presetName, c.withIdentity ? p.document().presetName : "Before");
        EXPECT_EQ(q.document().presetCategory, c.withIdentity ? 3 : 7);
        EXPECT_EQ(q.document().isFactoryPreset, !c.withIdentity);
        EXPECT_EQ(q.settings().volume, c.withVolume ? 0.625 : 0.25);
    }
}

TEST_F(State, SinWaveIsTheListedBlockAndReadsWithTheDefaultsOfOlderBlocks)
{
    int size = 0;
    const char* bytes = factoryPresetBytes(16, size);
    ASSERT_NE(bytes, nullptr);

    const auto expected = BlockBuilder()
                              .text("PGNM", "Sin Wave")
                              .integer("CATG", 9)
                              .text("WVFM", "sin(VCO1)*ENV1")
                              .text("FREQ", "0")
                              .text("RESO", "0")
                              .text("HELP", "")
                              .integer("FTYP", 4)
                              .integer("POLY", 1)
                              .real("PORT", 0.0f)
                              .text("VCO1", "f * 1.1225 ^ ptb")
                              .raw("SLD1\xA4\x70\xBD\x3E")
                              .curve("ENV1", {{0, 94}, {24, 0}, {172, 0}})
                              .curve("REL1", {{0, 0}, {3, 94}, {37, 94}})
                              .raw("SLD2\x3E\x0A\xD7\x3E")
                              .real("SLD3", 0.5f)
                              .raw("SLD4\x3D\x0A\xD7\x3E")
                              .real("SLD5", 1.0f)
                              .real("SLD6", 1.0f)
                              .real("SLD7", 1.0f)
                              .real("SLD8", 0.5f)
                              .real("SLD9", 0.5f)
                              .block;
    ASSERT_EQ(size, 262);
    EXPECT_EQ(juce::MemoryBlock(bytes, (size_t)size), expected);

    p.settings().sustainPedalMono = p.settings().retrigger = p.settings().releasePortamento = 0;
    p.settings().polySens = 0.9;
    p.document().isFactoryPreset = false;
    p.setStateInformation(bytes, size);
    EXPECT_EQ(p.document().presetName, "Sin Wave");
    EXPECT_EQ(p.document().presetCategory, 9);
    EXPECT_FALSE(p.document().isFactoryPreset); // no FACT chunk: only load() says where it came from
    EXPECT_EQ(p.settings().sustainPedalMono, 1);
    EXPECT_EQ(p.settings().retrigger, 1);
    EXPECT_EQ(p.settings().releasePortamento, 1);
    EXPECT_EQ(p.settings().polySens, 0.5);
    EXPECT_EQ(p.settings().filterType, 4);
    EXPECT_EQ(p.sound().waveform()->text, "sin(VCO1)*ENV1");
    ASSERT_NE(p.curves().envCurves[0], nullptr);
    EXPECT_EQ(p.curves().envCurves[0]->points, (Points{{0, 94}, {24, 0}, {172, 0}}));
    EXPECT_FLOAT_EQ((float)p.settings().sliderValues[0], 0.37f);
}

TEST_F(State, ABlockWithoutPatternsKeepsTheCurrentOnes)
{
    ASSERT_TRUE(wvfm("g(X1, 0, 0)"));
    ASSERT_TRUE(p.changeSubstitutePattern(true, "x * 2"));
    read(p, BlockBuilder().text("PGNM", "G").integer("CATG", 0).text("WVFM", "g(X2, 0, 0) + 1").block);
    EXPECT_EQ(p.sound().pattern(true), "x * 2");
    EXPECT_FALSE(p.sound().waveform()->expandedText.contains("g"));
    EXPECT_TRUE(p.sound().waveform()->expandedText.contains("2"));

    // Stored patterns replace them; a pattern no formula calls is dropped.
    read(p, BlockBuilder().text("PTNG", "x + 3").text("PTNH", "x").text("WVFM", "g(X2, 0, 0)").block);
    EXPECT_EQ(p.sound().pattern(true), "x + 3");
    EXPECT_EQ(p.sound().pattern(false), "");
}

TEST_F(State, ShortOrNamelessBlocksResetTheFormulasAndNothingElse)
{
    // Fewer than 8 bytes, or a name without a category right after it: the formulas go back
    // to "0" and the four switches to their defaults; nothing else in the block is read.
    const struct
    {
        juce::MemoryBlock block;
        bool named;
    } cases[] = {
        {BlockBuilder().raw("PGNM\x05").block, false},
        {BlockBuilder().block, false},
        {BlockBuilder().text("PGNM", "Named").text("WVFM", "X1").real("SLD1", 0.0f).block, true},
        {BlockBuilder().text("PGNM", "Named").raw("CAT").block, true},
    };
    for (const auto& [block, named] : cases)
    {
        SCOPED_TRACE(block.toBase64Encoding());
        ZimlaEngine q;
        makeRichSound(q);
        read(q, block);
        EXPECT_EQ(q.sound().waveform()->text, "0");
        EXPECT_EQ(q.sound().frequency()->text, "0");
        EXPECT_EQ(q.sound().resonance()->text, "0");
        EXPECT_EQ(q.sound().vco(0), nullptr);
        EXPECT_EQ(q.curves().waveCurves[0], nullptr);
        EXPECT_EQ(q.settings().sustainPedalMono, 1);
        EXPECT_EQ(q.settings().retrigger, 1);
        EXPECT_EQ(q.settings().releasePortamento, 1);
        EXPECT_EQ(q.settings().polySens, 0.5);
        EXPECT_EQ(q.document().presetName, named ? "Named" : richName());
        EXPECT_EQ(q.document().presetCategory, 3);
        EXPECT_EQ(q.document().helpText, juce::String::fromUTF8("X1 Süße — ½"));
        EXPECT_EQ(q.settings().filterType, 2);
        EXPECT_EQ(q.voicePool().mode(), 0);
        EXPECT_EQ(q.settings().portamento, 0.25);
        EXPECT_EQ(q.settings().sliderValues[0], 0.0625);
    }
}

TEST_F(State, ReadingStopsAtTheFirstChunkThatDoesNotFit)
{
    const auto head = BlockBuilder().text("PGNM", "Cut").integer("CATG", 2).text("WVFM", "sin(VCO1)");
    p.settings().filterType = 1;

    // FREQ claims more bytes than remain: it is not taken, and nothing after it either.
    read(p, BlockBuilder(head).raw("FREQ").int32(40).raw("X1*9").block);
    EXPECT_EQ(p.sound().waveform()->text, "sin(VCO1)");
    EXPECT_EQ(p.sound().frequency()->text, "0");
    EXPECT_EQ(p.settings().filterType, 1);

    // A chunk nobody expects at that place ends the fixed part.
    read(p, BlockBuilder(head).integer("FTYP", 3).raw("ZZZZ").int32(0).integer("POLY", 2).block);
    EXPECT_EQ(p.settings().filterType, 3);
    EXPECT_EQ(p.voicePool().mode(), 1);
    EXPECT_EQ(p.settings().sustainPedalMono, 1);
}

TEST_F(State, LoopChunksFillOnlySlotsAndCurvesThatExist)
{
    const auto block = BlockBuilder()
                           .text("WVFM", "sin(VCO1) * ENV2")
                           .text("VCO3", "f * 3")               // no VCO3 yet: skipped by its length
                           .text("VCO1", "Y9")                  // brings in Y9 with its default ...
                           .text("EXP9", "X1 * 100 + 50")       // ... which this then replaces
                           .curve("WAV4", {{0, 0}, {224, 200}}) // no WAVE4: skipped
                           .real("SLD2", 0.25f)
                           .curve("ENV2", {{0, 94}, {10, 0}, {172, 20}})
                           .block;
    read(p, block);
    ASSERT_NE(p.sound().vco(0), nullptr);
    EXPECT_EQ(p.sound().vco(0)->text, "Y9");
    ASSERT_NE(p.sound().y(8), nullptr);
    EXPECT_EQ(p.sound().y(8)->text, "X1 * 100 + 50");
    ASSERT_NE(p.sound().y(8)->anal, nullptr);
    EXPECT_NE(p.sound().y(8)->anal->typeFlags, 0);
    EXPECT_EQ(p.sound().vco(2), nullptr);
    EXPECT_EQ(p.curves().waveCurves[3], nullptr);
    EXPECT_EQ(p.settings().sliderValues[1], 0.25);
    ASSERT_NE(p.curves().envCurves[1], nullptr);
    EXPECT_EQ(p.curves().envCurves[1]->points, (Points{{0, 94}, {10, 0}, {172, 20}}));
}

TEST_F(State, StoredValuesAreTakenAsReadWhereTheEngineHandlesThem)
{
    // Finite settings and host parameters outside the editor's ranges are the sound's own:
    // they are kept. Numbers that are not finite, and a filter type or voice mode with no
    // meaning, are no values (the field stays as it was); a slider below 0 would break the
    // type rule that X1..X9 are never negative, so it reads as 0.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct
    {
        BlockBuilder block;
        int filterType, polyMode, category;
        double portamento, polySens, volume, slider1, slider2;
    } cases[] = {
        {BlockBuilder()
             .text("PGNM", "Wide")
             .integer("CATG", 99)
             .integer("FTYP", 3)
             .integer("POLY", 2)
             .real("PORT", 2.0f)
             .real("POLS", 2.0f)
             .real("VOLU", 2.0f)
             .real("SLD1", 1.5f)
             .real("SLD2", 0.25f),
         3, 2, 99, 2.0, 2.0, 2.0, 1.5, 0.25},
        {BlockBuilder()
             .text("PGNM", "Bad")
             .integer("CATG", -4)
             .integer("FTYP", 9)
             .integer("POLY", -3)
             .real("PORT", nan)
             .real("POLS", inf)
             .real("VOLU", -inf)
             .real("SLD1", nan)
             .real("SLD2", -4.0f),
         1, 1, -4, 0.125, 0.5, 0.75, 0.5, 0.0},
        {BlockBuilder()
             .integer("FTYP", -1)
             .integer("POLY", 3)
             .real("PORT", -0.5f)
             .real("POLS", -1.0f)
             .real("VOLU", -1.0f),
         1, 1, 5, -0.5, -1.0, -1.0, 0.5, 0.375},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.block.block.toBase64Encoding());
        ZimlaEngine q;
        q.prepareToPlay(44100.0, 64);
        q.settings().filterType = 1;
        q.SetGobhonic(1);
        q.settings().portamento = 0.125;
        q.settings().volume = 0.75;
        q.document().presetCategory = 5;
        q.settings().sliderValues[0] = 0.5;
        q.settings().sliderValues[1] = 0.375;
        read(q, c.block.block);
        EXPECT_EQ(q.settings().filterType, c.filterType);
        EXPECT_EQ(q.voicePool().mode(), c.polyMode);
        EXPECT_EQ(q.document().presetCategory, c.category);
        EXPECT_EQ(q.settings().portamento, c.portamento);
        EXPECT_EQ(q.settings().polySens, c.polySens);
        EXPECT_EQ(q.settings().volume, c.volume);
        EXPECT_EQ(q.settings().sliderValues[0], c.slider1);
        EXPECT_EQ(q.settings().sliderValues[1], c.slider2);
        // What is kept is written back as it was read.
        ZimlaEngine again;
        read(again, stateOf(q, true, true));
        EXPECT_EQ(stateOf(again, true, true), stateOf(q, true, true));
    }

    // The engine bounds what such values would overflow: a chord window of 1e30 seconds, and
    // a glide rate that no longer is a number after a portamento of -1000.
    ZimlaEngine q;
    q.prepareToPlay(44100.0, 64);
    read(q, BlockBuilder()
                .text("WVFM", "sin(VCO1)")
                .integer("FTYP", 4)
                .integer("POLY", 0)
                .real("PORT", -1000.0f)
                .real("POLS", 1e30f)
                .block);
    EXPECT_EQ(q.settings().chordSamples, VoicePool::maxChordSamples);
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    for (int i = 0; i < 40; ++i, midi.clear())
    {
        if (i == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
        if (i == 10) // legato onto the same pitch: no distance to cover in no time
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
        if (i == 20)
            q.settings().portamento = 0.5; // a host moves the parameter during the note
        q.processBlock(buffer, midi);
    }
    EXPECT_EQ(q.counters().nonFiniteSamples.load(), 0u);
    EXPECT_EQ(q.buffers().frequencyBuffer[0][63], (double)q.noteFrequencyOf(60));
}

TEST_F(State, SlotsMayReadLowerNumberedSlotsButNeverThemselves)
{
    // A preset may have a slot read lower-numbered ones: it is computed after them. Only a
    // slot that reads itself, directly or through others, is refused, and the first refusal
    // is left in pendingMessage; the slot keeps its default.
    const struct
    {
        BlockBuilder block;
        const char* wave;
        double level; // WVFM of every sample of a held note
        const char* message;
    } cases[] = {
        {BlockBuilder().text("EXP2", "3").text("EXP3", "Y2*2"), "Y3*0.1+Y2*0", 0.6, ""},
        // Both held per range, Y2 first: Y3 is twice this range's noise, not the last one's.
        {BlockBuilder().text("EXP2", "noise").text("EXP3", "Y2 * 2"), "Y3 - Y2 * 2 + 0.5", 0.5, ""},
        // Y3 reads the phase of VCO1 as VCO1 has just advanced it, sample by sample.
        {BlockBuilder().text("VCO1", "f * 3.7").text("EXP3", "sin(VCO1)"), "Y3 - sin(VCO1) + 0.5", 0.5, ""},
        {BlockBuilder().text("EXP1", "Y1 + 1"), "Y1", 1.0,
         "Y1 \"Y1 + 1\": Please, no \"Y1\" that reads itself, directly or through other slots"},
        {BlockBuilder().text("EXP2", "Y3 + 1").text("EXP3", "Y2 * 2").text("EXP4", "Y3 + Y4"),
         "Y2 * 0.5 + Y4 * 0", 1.0,
         "Y3 \"Y2 * 2\": Please, no \"Y3\" that reads itself, directly or through other slots"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.wave);
        ZimlaEngine q;
        q.prepareToPlay(44100.0, 64);
        auto block = BlockBuilder().text("WVFM", c.wave).integer("FTYP", 4).integer("POLY", 1).block;
        block.append(c.block.block.getData(), c.block.block.getSize());
        read(q, block);
        EXPECT_EQ(q.document().pendingMessage, c.message);
        const auto out = renderNotes(q, {{60, 0.0, 0.1}}, 0.05);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], c.level * 0.05, 1e-6) << i;
    }
}

TEST_F(State, AWaveFormThatNoLongerCompilesAgainstASlotReadAfterItIsSilentNotACrash)
{
    // VCO1 is a phase, which may be multiplied by integers only. The wave form compiles against
    // the default Y1 ("1"); the Y1 read after it is not an integer, so the wave form no longer
    // compiles, and putting Y1 back leaves the slot Y1 reads without a formula. The sound gives
    // way to a silent one, with the refusal named, and plays without a fault.
    ZimlaEngine q;
    q.prepareToPlay(44100.0, 64);
    auto block =
        BlockBuilder().text("WVFM", "sin(VCO1 * Y1) * 0.5").integer("FTYP", 0).integer("POLY", 1).block;
    const auto y = BlockBuilder().text("EXP1", "sin(Y4 * 0.5) ^ 2").block;
    block.append(y.getData(), y.getSize());
    read(q, block);
    EXPECT_EQ(q.document().pendingMessage,
              "WVFM \"sin(VCO1 * Y1) * 0.5\": it no longer compiles with the slots read after it");
    for (const auto quality : {OutputQuality::classic, OutputQuality::clean})
    {
        q.setOutputQuality(quality);
        const auto out = renderNotes(q, {{60, 0.0, 0.1}}, 0.05);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_LT(std::abs(out[i]), 1e-6f) << i; // what the last sound left in the output stage
    }
}

TEST_F(State, AnyPrefixOrMutationOfABlockReadsWithinTheBlock)
{
    // Run under the address sanitizer this shows that no stored length leads the reader
    // outside the block; here it shows that every damaged block still gives a sound.
    makeRichSound(p);
    const auto good = stateOf(p, true, true);
    const auto* bytes = static_cast<const char*>(good.getData());

    ZimlaEngine q;
    q.prepareToPlay(44100.0, 64);
    for (size_t n = 0; n <= good.getSize(); ++n)
    {
        // An exact copy, so that the sanitizer sees any read past the prefix.
        std::vector<char> prefix(bytes, bytes + n);
        q.setStateInformation(prefix.data(), (int)n);
        ASSERT_NE(q.sound().waveform()->anal, nullptr);
    }

    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round)
    {
        std::vector<char> damaged(bytes, bytes + good.getSize());
        for (int k = 0; k < 3; ++k)
        {
            const size_t at = random() % damaged.size();
            const int32_t extremes[] = {-1, 0x7FFFFFFF, (int32_t)0x80000000, 1 << 20, 3};
            if (random() % 2 == 0 && at + 4 <= damaged.size())
                std::memcpy(&damaged[at], &extremes[random() % 5], 4);
            else
                damaged[at] = (char)random();
        }
        q.setStateInformation(damaged.data(), (int)damaged.size());
        ASSERT_NE(q.sound().waveform()->anal, nullptr);
        ASSERT_NE(q.sound().waveform()->anal->typeFlags, 0);
    }
}

TEST_F(State, AReadLeavesNothingOfTheOldSoundsSlots)
{
    // Slots that only other dropped slots read (Y1 reading VCO2 and Y3, Y3 reading VCO5 and
    // WAVE4) go with them, so the loaded sound is the block's sound and nothing else.
    ASSERT_TRUE(wvfm("Y1 * ENV3"));
    ASSERT_TRUE(p.setFormula(p.sound().y(0), 9, "sin(VCO2) + Y3"));
    ASSERT_TRUE(p.setFormula(p.sound().y(2), 11, "WAVE4(VCO5)"));
    ASSERT_NE(p.sound().vco(4), nullptr);

    const auto sinWave = BlockBuilder().text("PGNM", "S").integer("CATG", 9).text("WVFM", "sin(VCO1)").block;
    read(p, sinWave);
    ZimlaEngine fresh;
    read(fresh, sinWave);
    EXPECT_EQ(stateOf(p, true, false), stateOf(fresh, true, false));
    for (int k = 1; k < ZimlaEngine::numSlots; ++k)
        EXPECT_TRUE(!p.sound().vco(k) && !p.sound().y(k) && !p.curves().waveCurves[k] &&
                    !p.curves().envCurves[k])
            << k + 1;
}

TEST_F(State, LoadingReleasesTheSoundingNotesAndClearsTheFilters)
{
    p.settings().filterType = 0;
    ASSERT_TRUE(wvfm("sin(VCO1) * ENV1"));
    ASSERT_TRUE(p.setFormula(p.sound().frequency(), -1, "800"));
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
    for (int i = 0; i < 4; ++i, midi.clear())
        p.processBlock(buffer, midi);
    const auto held =
        std::count_if(std::begin(p.voicePool().voiceStates), std::end(p.voicePool().voiceStates),
                      [](const voiceState& s) { return s.state == voiceHeld; });
    ASSERT_EQ(held, 1);
    double ringing = 0.0;
    for (int v = 0; v < voiceCount; ++v)
        for (int i = 0; i < 3; ++i)
            ringing += std::abs(p.renderState().filterY[v][i]);
    ASSERT_GT(ringing, 0.0);

    read(p, BlockBuilder().text("WVFM", "sin(VCO1)").integer("POLY", 1).block);
    for (int v = 0; v < voiceCount; ++v)
    {
        EXPECT_NE(p.voicePool().voiceStates[v].state, voiceHeld);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p.renderState().filterX[v][i] + p.renderState().filterY[v][i] +
                          p.renderState().filterS[v][i],
                      0.0);
    }
}

TEST_F(State, OnlyTheHostStateCarriesTheOutputQualityAndWithoutItASessionPlaysClassic)
{
    makeRichSound(p);
    EXPECT_EQ(p.settings().outputQuality, (int)OutputQuality::clean); // a new instance
    juce::MemoryBlock host;
    p.getStateInformation(host);
    const auto preset = stateOf(p, true, false);
    const auto document = stateOf(p, false, false);
    auto bytesOf = [](const juce::MemoryBlock& b)
    { return std::string(static_cast<const char*>(b.getData()), b.getSize()); };
    // After the sound, before the instance's tuning and MPE chunks and the host's program.
    EXPECT_EQ(bytesOf(host).rfind("QUAL"), host.getSize() - 8 - 2 * 9 - 2 * 8 - 8);
    EXPECT_EQ(bytesOf(host).rfind("PROG"), host.getSize() - 8);
    for (const auto* block : {&preset, &document})
        for (const char* tag : {"QUAL", "PROG", "ZOOM"})
            EXPECT_EQ(bytesOf(*block).find(tag), std::string::npos) << tag;

    const struct
    {
        const char* what;
        juce::MemoryBlock block;
        bool asHost;
        OutputQuality before, after;
    } cases[] = {
        {"host state with the chunk", host, true, OutputQuality::classic, OutputQuality::clean},
        {"host state from before the chunk", stateOf(p, true, true), true, OutputQuality::clean,
         OutputQuality::classic},
        {"preset loaded as a sound", host, false, OutputQuality::classic, OutputQuality::classic},
        {"document loaded as a sound", document, false, OutputQuality::clean, OutputQuality::clean},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ZimlaEngine q;
        q.setOutputQuality(c.before);
        if (c.asHost)
            q.setStateInformation(c.block.getData(), (int)c.block.getSize());
        else
            q.readSound(c.block.getData(), (int)c.block.getSize());
        EXPECT_EQ(q.settings().outputQuality, (int)c.after);
        expectSameSound(p, q);
    }
}
