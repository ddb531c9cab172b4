// The LV2 plug-in's parameters as an LV2 host reads them, through lilv and nothing of Zimla's or
// JUCE's: the host asks with patch:Get on the control input and shows what comes back as
// patch:Set on the notification output, then follows the changes reported there (a preset the
// host loads, a sound restored from a session).
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// Plays the part of an LV2 host: loads the plug-in's bundle through lilv, runs it block by block
// and reads its parameters from the atom messages it sends. Lv2Host owns the instance, its port
// buffers and the URID table shared with the plug-in, so both sides use the same numbers for the
// same URIs. A test constructs the host, asserts ok(), then alternates run() with loadPreset().
// Changes are seen only through run(), because messages are exchanged while a block is processed.
const std::string pluginUri = "https://zimla.org/plugins/zimla";

// Gives URIs the numbers that atoms carry in place of strings. Entries are never removed or
// reordered, so a number stays valid as long as the table lives.
struct UridMap
{
    std::vector<std::string> uris;

    // Searches the table and appends the URI if it is new. The number is the index plus one,
    // because LV2 reserves 0 for "no URID": the first URI gets 1, the second 2.
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<UridMap*>(handle);
        for (size_t i = 0; i < self.uris.size(); ++i)
            if (self.uris[i] == uri)
                return (LV2_URID)(i + 1);
        self.uris.emplace_back(uri);
        return (LV2_URID)self.uris.size();
    }
    static const char* unmap(LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        auto& self = *static_cast<UridMap*>(handle);
        // Undoes the plus one of map(). Zero and numbers not handed out yet give null.
        return urid >= 1 && urid <= self.uris.size() ? self.uris[urid - 1].c_str() : nullptr;
    }
};

/** One instance of the plug-in, run as a host runs it, with its ports. */
class Lv2Host
{
public:
    // Frames per run. It sizes the audio buffers and is also announced to the plug-in as the
    // longest block, so the three must agree.
    static constexpr int block = 256;

    // Goes from bundle to running instance in the order LV2 demands: features, instantiation, port
    // connections, activation. If the plug-in isn't found or can't be instantiated it returns
    // early with instance still null, which ok() reports.
    Lv2Host()
    {
        world = lilv_world_new();
        // The closing slash is part of a bundle's URI. Loading this one bundle, rather than all
        // that are installed, makes sure the tests run against the build in that folder.
        LilvNode* bundle = lilv_new_file_uri(world, nullptr, ZIMLA_LV2_FOLDER "/Zimla.lv2/");
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
        LilvNode* uri = lilv_new_uri(world, pluginUri.c_str());
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        if (plugin == nullptr)
            return;

        // The features hold pointers to members of this object, so they stay valid for as long as
        // the instance may use them.
        mapFeature = {&urids, UridMap::map};
        unmapFeature = {&urids, UridMap::unmap};
        maxBlock = block;
        options[0] = {LV2_OPTIONS_INSTANCE, 0,        id(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
                      id(LV2_ATOM__Int),    &maxBlock};
        // A zeroed entry ends the options array, as the null pointer ends featureList below.
        options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        features[0] = {LV2_URID__map, &mapFeature};
        features[1] = {LV2_URID__unmap, &unmapFeature};
        features[2] = {LV2_OPTIONS__options, options};
        features[3] = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
        for (int i = 0; i < 4; ++i)
            featureList[i] = &features[i];
        featureList[4] = nullptr;

        instance = lilv_plugin_instantiate(plugin, 44100.0, featureList);
        if (instance == nullptr)
            return;
        const uint32_t ports = lilv_plugin_get_num_ports(plugin);
        // Each port gets a slot, whatever its kind, so a port index can be used directly. The
        // vectors are sized before connecting and not resized afterwards, because the plug-in
        // keeps the addresses.
        audio.assign(ports, std::vector<float>(block, 0.0f));
        controls.assign(ports, 0.0f);
        LilvNode* audioClass = lilv_new_uri(world, LILV_URI_AUDIO_PORT);
        LilvNode* atomClass = lilv_new_uri(world, LV2_ATOM__AtomPort);
        LilvNode* inputClass = lilv_new_uri(world, LILV_URI_INPUT_PORT);
        for (uint32_t i = 0; i < ports; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            if (lilv_port_is_a(plugin, port, audioClass))
                lilv_instance_connect_port(instance, i, audio[i].data());
            else if (lilv_port_is_a(plugin, port, atomClass))
            {
                // Only the index is noted here; the atom buffers are allocated and connected after
                // the loop. This relies on one atom port in each direction, as a further one would
                // replace the index.
                if (lilv_port_is_a(plugin, port, inputClass))
                    controlIn = i;
                else
                    notifyOut = i;
            }
            else
            {
                LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
                lilv_port_get_range(plugin, port, &def, &min, &max);
                // Control ports start at their declared default, or at 0 without one. The three
                // range nodes belong to the caller, hence the frees; freeing a null node does
                // nothing.
                controls[i] = def != nullptr ? lilv_node_as_float(def) : 0.0f;
                lilv_node_free(def);
                lilv_node_free(min);
                lilv_node_free(max);
                lilv_instance_connect_port(instance, i, &controls[i]);
            }
        }
        lilv_node_free(audioClass);
        lilv_node_free(atomClass);
        lilv_node_free(inputClass);
        inBuffer.assign(65536, 0);
        outBuffer.assign(65536, 0);
        lilv_instance_connect_port(instance, controlIn, inBuffer.data());
        lilv_instance_connect_port(instance, notifyOut, outBuffer.data());
        // Comes last, when all ports have a buffer.
        lilv_instance_activate(instance);
    }

    // The instance goes before the world that holds its plug-in's data. The world is freed even
    // when the constructor gave up early.
    ~Lv2Host()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
        lilv_world_free(world);
    }

    // To be asserted before anything else is called: the other methods use the instance without
    // checking it.
    bool ok() const { return instance != nullptr; }

    // Not const, since asking for a new URI adds it to the table.
    LV2_URID id(const char* uri) { return UridMap::map(&urids, uri); }

    /** Runs one block, with a patch:Get on the control input when `ask`; returns the values the
        plug-in reported on its output, by parameter name. */
    std::map<std::string, float> run(bool ask)
    {
        // The input is written afresh for each block, so a query from the previous block is not
        // sent again. Without a query it still holds a valid, empty sequence.
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &mapFeature);
        lv2_atom_forge_set_buffer(&forge, inBuffer.data(), inBuffer.size());
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head(&forge, &sequence, 0);
        if (ask)
        {
            // In a sequence, each event's time stamp has to precede its body; this one falls on
            // the first frame.
            lv2_atom_forge_frame_time(&forge, 0);
            LV2_Atom_Forge_Frame object;
            // The query names no property, which makes it a request for all parameters.
            lv2_atom_forge_object(&forge, &object, 0, id(LV2_PATCH__Get));
            lv2_atom_forge_pop(&forge, &object);
        }
        lv2_atom_forge_pop(&forge, &sequence);
        auto* out = reinterpret_cast<LV2_Atom_Sequence*>(outBuffer.data());
        // Before a run, an atom output port must tell the plug-in how much room it has: a Chunk
        // whose size leaves out the 8-byte atom header, so 65528 of the 65536 bytes. The plug-in
        // overwrites this header, so it has to be set again for each block.
        out->atom.type = id(LV2_ATOM__Chunk);
        out->atom.size = (uint32_t)(outBuffer.size() - sizeof(LV2_Atom));
        lilv_instance_run(instance, block);

        std::map<std::string, float> reported;
        if (out->atom.type != id(LV2_ATOM__Sequence))
            return reported;
        LV2_ATOM_SEQUENCE_FOREACH(out, event)
        {
            if (event->body.type != id(LV2_ATOM__Object))
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
            if (object->body.otype != id(LV2_PATCH__Set))
                continue;
            // A key the object lacks leaves its pointer null. The final 0 in the call ends the
            // list of keys.
            const LV2_Atom *property = nullptr, *value = nullptr;
            lv2_atom_object_get(object, id(LV2_PATCH__property), &property, id(LV2_PATCH__value), &value, 0);
            // The types are checked before the casts below, which would otherwise read the body as
            // something it isn't.
            if (property == nullptr || value == nullptr || property->type != id(LV2_ATOM__URID) ||
                value->type != id(LV2_ATOM__Float))
                continue;
            const std::string uri = UridMap::unmap(&urids, ((const LV2_Atom_URID*)property)->body);
            // The name is what follows the last colon, so a URI ending in ":X1" is stored under
            // "X1". If a parameter is reported twice in one block, the later value stays.
            reported[uri.substr(uri.rfind(':') + 1)] = ((const LV2_Atom_Float*)value)->body;
        }
        return reported;
    }

    /** Loads one of the bundle's presets, as a host's preset menu does. */
    bool loadPreset(const std::string& label)
    {
        LilvNode* presetClass = lilv_new_uri(world, LV2_PRESETS__Preset);
        LilvNode* labelPredicate = lilv_new_uri(world, LILV_NS_RDFS "label");
        LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass);
        bool loaded = false;
        LILV_FOREACH(nodes, i, presets)
        {
            const LilvNode* preset = lilv_nodes_get(presets, i);
            // The bundle's manifest may only point to the file describing a preset, so that file
            // is loaded before looking for the label.
            lilv_world_load_resource(world, preset);
            LilvNodes* labels = lilv_world_find_nodes(world, preset, labelPredicate, nullptr);
            const bool matches = labels != nullptr && lilv_nodes_size(labels) > 0 &&
                                 label == lilv_node_as_string(lilv_nodes_get_first(labels));
            lilv_nodes_free(labels);
            if (!matches)
                continue;
            if (LilvState* state = lilv_state_new_from_world(world, &mapFeature, preset))
            {
                // With no callback for port values, only the state handled by the plug-in itself
                // is restored.
                lilv_state_restore(state, instance, nullptr, nullptr, 0, featureList);
                lilv_state_free(state);
                loaded = true;
            }
            // The first preset with this label ends the search, even if no state could be made
            // from it; the result is then false.
            break;
        }
        // Freed after the loop, since the preset used inside it belongs to this collection.
        lilv_nodes_free(presets);
        lilv_node_free(labelPredicate);
        lilv_node_free(presetClass);
        return loaded;
    }

    /** The labels of the bundle's presets. */
    std::vector<std::string> presetLabels()
    {
        std::vector<std::string> labels;
        LilvNode* presetClass = lilv_new_uri(world, LV2_PRESETS__Preset);
        LilvNode* labelPredicate = lilv_new_uri(world, LILV_NS_RDFS "label");
        LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass);
        LILV_FOREACH(nodes, i, presets)
        {
            const LilvNode* preset = lilv_nodes_get(presets, i);
            lilv_world_load_resource(world, preset);
            if (LilvNodes* found = lilv_world_find_nodes(world, preset, labelPredicate, nullptr))
            {
                // A preset without a label is left out. The text is copied into the vector before
                // the nodes that own it are freed.
                if (lilv_nodes_size(found) > 0)
                    labels.emplace_back(lilv_node_as_string(lilv_nodes_get_first(found)));
                lilv_nodes_free(found);
            }
        }
        lilv_nodes_free(presets);
        lilv_node_free(labelPredicate);
        lilv_node_free(presetClass);
        return labels;
    }

private:
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    UridMap urids;
    LV2_URID_Map mapFeature{};
    LV2_URID_Unmap unmapFeature{};
    int32_t maxBlock = block;
    LV2_Options_Option options[2]{};
    LV2_Feature features[4]{};
    const LV2_Feature* featureList[5]{};
    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
    uint32_t controlIn = 0, notifyOut = 0;
    std::vector<uint8_t> inBuffer, outBuffer;
};

// Spelled as run() returns them, that is, as the endings of the parameters' URIs.
const char* const parameterNames[] = {"volume", "portamento", "X1", "X2", "X3", "X4",
                                      "X5",     "X6",         "X7", "X8", "X9"};
} // namespace

TEST(Lv2ParameterQuery, AHostThatAsksGetsEveryParameterOfTheLoadedSound)
{
    Lv2Host host;
    ASSERT_TRUE(host.ok());
    // What the first block reports is dropped, so that the next one shows whether the plug-in
    // stays silent when nothing happens.
    host.run(false);
    // Nothing asked, nothing changed: nothing reported.
    EXPECT_TRUE(host.run(false).empty());

    // The start sound's values, the same each time the host asks.
    for (int round = 0; round < 2; ++round)
    {
        const auto values = host.run(true);
        for (const char* name : parameterNames)
            EXPECT_EQ(values.count(name), 1u) << name;
        // A missing name makes at() throw, which fails the test rather than comparing with a
        // made-up 0.
        EXPECT_FLOAT_EQ(values.at("volume"), 1.0f);
        EXPECT_FLOAT_EQ(values.at("X1"), 0.16f);
        EXPECT_FLOAT_EQ(values.at("X2"), 0.5f);
    }
}

TEST(Lv2ParameterQuery, APresetTheHostLoadsReportsItsSoundsValues)
{
    Lv2Host host;
    ASSERT_TRUE(host.ok());
    host.run(true);
    const auto labels = host.presetLabels();
    // Without presets the loop would check nothing.
    ASSERT_FALSE(labels.empty());
    // Every preset of the bundle: the values reported unasked after the load are those a later
    // query gives, and some preset's sliders differ from the start sound's.
    bool anyDiffers = false;
    for (const auto& label : labels)
    {
        ASSERT_TRUE(host.loadPreset(label)) << label;
        // The order matters: this block has to run before the query, or the values would no longer
        // be unasked. All presets go into the same instance, so each load replaces the sound of
        // the one before.
        const auto told = host.run(false);
        const auto asked = host.run(true);
        for (const auto& [name, value] : told)
            EXPECT_FLOAT_EQ(asked.at(name), value) << label << ", " << name;
        anyDiffers = anyDiffers || asked.at("X1") != 0.16f;
    }
    // X1 alone stands for the sliders here. A bundle with a single preset is excused, as that one
    // may share the start sound's value of 0.16.
    EXPECT_TRUE(anyDiffers || labels.size() == 1);
}
