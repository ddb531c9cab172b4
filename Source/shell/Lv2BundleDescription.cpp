// Mending the LV2 wrapper's description files after it writes them: what the LV2 validator
// refuses in them, and the presets, which the wrapper lists as program numbers where the factory
// sounds themselves serve hosts better: a preset that is a whole state loads the same in every
// host, and a host's parameter values follow it.
#include "shell/Lv2BundleDescription.h"

#include "plugin/EngineAccess.h"
#include "shell/PluginEntry.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
// The wrapper's own extension, which its build-time helper calls with the plug-in's path.
constexpr const char* recallUri = "https://lv2-extensions.juce.com/turtle_recall";
const juce::String pluginUri = JucePlugin_LV2URI;
// Where the wrapper keeps a whole state, and the program number it reads before it.
const juce::String stateProperty = pluginUri + ":StateString";
const juce::String programProperty = pluginUri + ":Program";

struct RecallFeature
{
    int (*doRecall)(const char*);
};

const RecallFeature* wrappedRecall = nullptr;

juce::String turtleString(const juce::String& text)
{
    return "\"" + text.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n") + "\"";
}

/** Replaces `from` with `to` in `text`; false when `from` is not there, which means the
    wrapper writes something this mending does not know. */
bool mend(juce::String& text, const juce::String& from, const juce::String& to)
{
    if (!text.contains(from))
        return false;
    text = text.replace(from, to);
    return true;
}

bool mendUi(const juce::File& file)
{
    juce::String text = file.loadFileAsString();
    // "No user resize" is a feature a host gives, not an interface the editor offers; the
    // options interface is one the editor offers, not a feature it asks for.
    const bool ok = mend(text, "\t\tui:noUserResize ,\n\t\tui:resize ;", "\t\tui:resize ;") &&
                    mend(text, " ,\n\t\topts:interface ,\n\t\topts:options ;", " ,\n\t\topts:options ;");
    return ok && file.replaceWithText(text);
}

bool mendDsp(const juce::File& file)
{
    juce::String text = file.loadFileAsString();
    // The maintainer and the release describe a project: the plug-in is its own. The state
    // property the presets hold is described, as every property must be.
    const bool ok = mend(text, "\ta lv2:InstrumentPlugin ;\n", "\ta lv2:InstrumentPlugin , doap:Project ;\n");
    text << "\n<" << stateProperty << ">\n"
         << "\ta rdf:Property ;\n"
         << "\trdfs:label \"Zimla sound\" ;\n"
         << "\trdfs:comment \"The whole sound as a preset block, in base64.\" ;\n"
         << "\trdfs:range xsd:string .\n";
    if (!text.contains("@prefix xsd:"))
        text = "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n" + text;
    return ok && file.replaceWithText(text);
}

/** The factory sounds as presets: each preset's state is the state a host saves with that sound
    loaded, which the wrapper restores as a whole. */
bool writePresets(const juce::File& bundle)
{
    const juce::File manifestFile = bundle.getChildFile("manifest.ttl");
    juce::String manifest = manifestFile.loadFileAsString();
    // The wrapper's entries (a program number each) go; every line from the first one on is
    // theirs.
    const int firstPreset = manifest.indexOf("\n<" + pluginUri + ":preset");
    if (firstPreset < 0 || !manifest.contains(programProperty))
        return false;
    manifest = manifest.substring(0, firstPreset + 1);

    std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
    (void)takeProcessorJustCreated(); // not an instance a host made
    if (processor == nullptr)
        return false;
    SoundController sound(engineOf(*processor));
    juce::String presets = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                           "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                           "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";
    // The factory store's sounds, numbered from 0 without gaps.
    juce::String name;
    int category = 0;
    for (int i = 0; SoundController::presetNameAndCategory({true, i}, name, category); ++i)
    {
        sound.loadPreset({true, i});
        juce::MemoryBlock state;
        processor->getStateInformation(state);
        const juce::String uri = "<" + pluginUri + ":preset" + juce::String(i + 1) + ">";
        const juce::String head = uri + "\n\ta pset:Preset ;\n\tlv2:appliesTo <" + pluginUri +
                                  "> ;\n\trdfs:label " + turtleString(name) + " ;\n";
        manifest << head << "\trdfs:seeAlso <presets.ttl> .\n\n";
        presets << head << "\tstate:state [\n\t\t<" << stateProperty << "> "
                << turtleString(state.toBase64Encoding()) << "\n\t] .\n\n";
    }
    return manifestFile.replaceWithText(manifest) &&
           bundle.getChildFile("presets.ttl").replaceWithText(presets);
}

int writeAndMend(const char* libraryPath)
{
    const int result = wrappedRecall->doRecall(libraryPath);
    if (result != 0)
        return result;
    const juce::ScopedJuceInitialiser_GUI juceRunning;
    const juce::File bundle = juce::File(juce::String::fromUTF8(libraryPath)).getParentDirectory();
    const bool mended = mendUi(bundle.getChildFile("ui.ttl")) && mendDsp(bundle.getChildFile("dsp.ttl")) &&
                        writePresets(bundle);
    return mended ? 0 : 1;
}
} // namespace

const void* lv2BundleDescriptionExtension(const char* uri, const void* (*wrappedExtensionData)(const char*))
{
    if (std::strcmp(uri, recallUri) != 0)
        return nullptr;
    wrappedRecall = static_cast<const RecallFeature*>(wrappedExtensionData(uri));
    static const RecallFeature mending{writeAndMend};
    return wrappedRecall != nullptr ? &mending : nullptr;
}
