// Formula edits reach the engine as whole sound programs: a copy of the playing program with the
// edit applied, compiled and given buffers on the message thread without the engine lock, then
// adopted in one exchange under the lock. The curves a program uses are made, and their wave
// tables built, beside the engine too.
#include "engine/ZimlaEngine.h"

#include <algorithm>

const SoundProgram*& compilingProgramOf(ZimlaEngine& engine)
{
    return engine.compilingProgram;
}

bool ZimlaEngine::setFormula(CFormulEdit* slot, int slotIndex, const juce::String& text)
{
    const int key = program->keyOf(slot);
    if (key < 0)
        return false;
    auto next = program->copy();
    CFormulEdit* edited = next->slotAtKey(key);
    edited->text = text;
    const bool ok = next->changeFormula(edited, slotIndex, {}, {});
    pendingMessage = next->message;
    if (ok)
        adoptProgram(std::move(next));
    return ok;
}

bool ZimlaEngine::changeSubstitutePattern(bool isG, const juce::String& newText)
{
    auto next = program->copy();
    const bool ok = next->changeSubstitutePattern(isG, newText);
    pendingMessage = next->message;
    if (ok)
        adoptProgram(std::move(next));
    return ok;
}

CurveSet ZimlaEngine::prepareCurves(const SoundProgram& next, bool allNew)
{
    CurveSet set;
    for (int k = 0; k < numSlots; ++k)
    {
        auto want = [&](bool used, const std::unique_ptr<CFuncDrawer>& current,
                        std::unique_ptr<CFuncDrawer>& made, bool& keep, auto make)
        {
            keep = used && current && !allNew;
            if (used && !keep)
                made = make(k + 1);
        };
        want(next.isUsedByAnySlot(CFormulEdit::usageWave + k), waveCurves[k], set.wave[k], set.keepWave[k],
             CFuncDrawer::makeWave);
        want(next.isUsedByAnySlot(CFormulEdit::usageG + k), gCurves[k], set.g[k], set.keepG[k],
             CFuncDrawer::makeG);
        // An ENV curve always comes with its release curve.
        const bool envUsed = next.isUsedByAnySlot(CFormulEdit::usageEnv + k);
        want(envUsed, envCurves[k], set.env[k], set.keepEnv[k], CFuncDrawer::makeEnv);
        want(envUsed, relCurves[k], set.rel[k], set.keepRel[k], CFuncDrawer::makeRel);
    }
    return set;
}

void ZimlaEngine::buildWaveTables(CurveSet& curves)
{
    if (!isPrepared())
        return; // prepareToPlay builds the tables of whatever curves are in place then
    for (int k = 0; k < numSlots; ++k)
    {
        if (!curves.wave[k])
            continue;
        auto& tables = curves.tables[k];
        tables.assign(waveLevels.size() + 1, std::vector<double>((size_t)waveTableSize, 0.0));
        std::vector<double*> pointers;
        for (auto& table : tables)
            pointers.push_back(table.data());
        LYDAudioProcessor::updateWaveForm(pointers.data(), curves.wave[k].get());
    }
}

void ZimlaEngine::installCurves(CurveSet& curves)
{
    for (int k = 0; k < numSlots; ++k)
    {
        if (!curves.keepWave[k])
        {
            std::swap(waveCurves[k], curves.wave[k]);
            if (!curves.tables[k].empty())
            {
                waveTables[k].swap(curves.tables[k]);
                for (size_t j = 0; j < waveTables[k].size(); ++j)
                    waveTablePointers[k][j] = waveTables[k][j].data();
            }
        }
        if (!curves.keepG[k])
            std::swap(gCurves[k], curves.g[k]);
        if (!curves.keepEnv[k])
            std::swap(envCurves[k], curves.env[k]);
        if (!curves.keepRel[k])
            std::swap(relCurves[k], curves.rel[k]);
    }
}

void ZimlaEngine::adoptProgram(std::unique_ptr<SoundProgram> next)
{
    if (!next)
        return;
    CurveSet curves = prepareCurves(*next, false);
    adoptProgram(std::move(next), std::move(curves), {});
}

void ZimlaEngine::adoptProgram(std::unique_ptr<SoundProgram> next, CurveSet curves,
                               const std::function<void()>& alsoUnderLock)
{
    next->allocate(blockSize);
    buildWaveTables(curves);
    const SoundProgram::Carry carry = next->carryFrom(*program);
    std::unique_ptr<SoundProgram> retired[2];
    {
        const juce::ScopedLock engineLock(*this);
        const auto start = juce::Time::getHighResolutionTicks();
        const bool playing = isPrepared();
        SoundProgram::applyCarry(carry, playing ? lastWrittenSample : -1);

        // Voices sounding now fade from the old waveform to the new one; a note that starts
        // later, or one already released, plays the new one alone.
        retired[0] = std::move(fadingProgram);
        bool fading = false;
        for (int v = 0; v < voiceCount; ++v)
        {
            const int state = voices.voiceStates[v].state;
            fadeLeft[v] = playing && !carry.sameSound && (state == 1 || state == 2) ? fadeLength : 0;
            fading = fading || fadeLeft[v] > 0;
        }
        (fading ? fadingProgram : retired[1]) = std::move(program);
        program = std::move(next);
        installCurves(curves);
        if (alsoUnderLock)
            alsoUnderLock();
        followRateNeed();
        const auto held = juce::Time::getHighResolutionTicks() - start;
        lastExchangeMicroseconds.store(juce::Time::highResolutionTicksToSeconds(held) * 1.0e6);
    }
    // The programs, curves and tables replaced are destroyed here, on the message thread.
}

void ZimlaEngine::setBlocks(int n)
{
    const juce::ScopedLock engineLock(*this);
    if (n < 0)
    {
        // After the playing program was compiled in place (tools and tests do), its curves
        // follow it here.
        CurveSet curves = prepareCurves(*program, false);
        buildWaveTables(curves);
        installCurves(curves);
        if (followRateNeed())
            return; // prepared again for the new rate, node buffers included
        n = blockSize;
    }
    program->allocate(n);
    // The buffers the old program's leaves pointed at may be new ones now: no fade goes on.
    fadingProgram.reset();
    for (auto& left : fadeLeft)
        left = 0;
}
