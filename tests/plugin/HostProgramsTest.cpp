// The factory sounds as a host's programs: the list, a program change that loads a sound as
// the browser does, and a restored session that keeps its sound whatever program change
// arrives with it.
#include "plugin/PluginTestSupport.h"
#include "plugin/ZimlaAudioProcessorWithEditor.h"
#include "presets/PresetStores.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock stateOf(ZimlaAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

int factoryIndex(const juce::String& name)
{
    for (int i = 0; i < factoryPresetCount; ++i)
    {
        juce::String found;
        int category = 0;
        if (readPresetNameAndCategory(true, i, found, category) && found == name)
            return i;
    }
    return -1;
}

/** As if the state were restored long enough ago that the host is done restoring. */
void letTheRestoreAge(ZimlaAudioProcessor& p)
{
    p.engine().hostSession().lastStateRestoreMilliseconds -= 10 * ZimlaEngine::programShieldMilliseconds;
}
} // namespace

TEST(HostPrograms, AreTheFactorySoundsInTheStoresOrder)
{
    const auto p = newPluginInstance();
    ASSERT_EQ(p->getNumPrograms(), factoryPresetCount);
    for (int i = 0; i < factoryPresetCount; ++i)
    {
        juce::String name;
        int category = 0;
        ASSERT_TRUE(readPresetNameAndCategory(true, i, name, category));
        EXPECT_EQ(p->getProgramName(i), name) << i;
    }
    EXPECT_EQ(p->getProgramName(-1), "");
    EXPECT_EQ(p->getProgramName(factoryPresetCount), "");
    // A new instance's program is the start sound it plays.
    EXPECT_EQ(p->getCurrentProgram(), factoryIndex(startSoundName));
}

TEST(HostPrograms, AProgramChangeLoadsTheSoundAsTheBrowserDoes)
{
    const auto p = newPluginInstance();
    const int sine = factoryIndex("Sin Wave");
    ASSERT_GE(sine, 0);
    p->engine().document().presetModified = true; // edited: a host's program change does not ask
    const int before = p->engine().hostSession().hostSoundChanges.load();
    p->setCurrentProgram(sine);
    EXPECT_EQ(p->getCurrentProgram(), sine);
    EXPECT_EQ(p->engine().document().presetName, "Sin Wave");
    EXPECT_TRUE(p->engine().document().isFactoryPreset);
    EXPECT_FALSE(p->engine().document().presetModified);
    EXPECT_EQ(p->engine().hostSession().hostSoundChanges.load(), before + 1); // an open editor shows it

    // The same sound as the browser's load gives, and the state names the program.
    ZimlaAudioProcessorWithEditor browsed;
    browsed.engine().load(true, sine);
    EXPECT_EQ(stateOf(*p), stateOf(browsed));

    // Out of range: nothing.
    p->setCurrentProgram(factoryPresetCount);
    p->setCurrentProgram(-1);
    EXPECT_EQ(p->engine().document().presetName, "Sin Wave");
    EXPECT_EQ(p->engine().hostSession().hostSoundChanges.load(), before + 1);
}

TEST(HostPrograms, ARestoredSessionWinsOverAProgramChangeArrivingWithIt)
{
    // A session whose sound is an edited factory sound: not any program's sound.
    juce::MemoryBlock session;
    {
        const auto saved = newPluginInstance();
        saved->setCurrentProgram(factoryIndex("Sin Wave"));
        saved->getParameters()[firstSliderParameter]->setValueNotifyingHost(0.83f);
        session = stateOf(*saved);
    }
    const int other = factoryIndex("Space Invaders Lead");
    ASSERT_NE(other, factoryIndex("Sin Wave"));

    const struct
    {
        const char* order;
        bool programFirst;
    } orders[] = {{"state, then program", false}, {"program, then state", true}};
    for (const auto& o : orders)
    {
        const auto p = newPluginInstance();
        if (o.programFirst)
            p->setCurrentProgram(other);
        p->setStateInformation(session.getData(), (int)session.getSize());
        if (!o.programFirst)
            p->setCurrentProgram(other);
        EXPECT_EQ(stateOf(*p), session) << o.order;
        EXPECT_EQ(p->getCurrentProgram(), factoryIndex("Sin Wave")) << o.order;

        // Once the restore is over, a program change is the user's and loads its sound.
        letTheRestoreAge(*p);
        p->setCurrentProgram(other);
        EXPECT_EQ(p->engine().document().presetName, "Space Invaders Lead") << o.order;
    }
}

TEST(HostPrograms, ASessionWithoutItsProgramNamesItByItsFactorySound)
{
    // What an older session holds: the sound alone.
    ZimlaAudioProcessorWithEditor saved;
    saved.engine().load(true, factoryIndex("Sin Wave"));
    juce::MemoryBlock sound;
    saved.engine().getStateInformation(sound, true, true);

    const auto p = newPluginInstance();
    p->setStateInformation(sound.getData(), (int)sound.getSize());
    EXPECT_EQ(p->getCurrentProgram(), factoryIndex("Sin Wave"));
}
