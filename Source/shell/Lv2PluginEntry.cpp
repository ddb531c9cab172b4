// The LV2 plug-in's entry point. JUCE's LV2 wrapper does the work; this thin layer around its
// descriptor adds what LV2 hosts expect of a plug-in and the wrapper leaves out:
//  - activate starts playback afresh: the host deactivates and activates around a bounce or
//    when it stops the engine, and the wrapper would otherwise never tell the processor;
//  - a patch:Get on the control input is answered with the current values of all parameters
//    (the wrapper reports only changes), which is how hosts ask for what to show at first;
//  - the bundle's description, written at build time, is mended after the wrapper writes it
//    (Lv2BundleDescription).
// Our handle is not the wrapper's, so the state interface and the editor's instance access are
// handed the wrapper's handle here. The build renames the wrapper's lv2_descriptor and
// lv2ui_descriptor to zimlaWrappedLv2Descriptor and zimlaWrappedLv2UiDescriptor.
#include "shell/Lv2BundleDescription.h"
#include "shell/PluginEntry.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <utility>
#include <vector>

#undef lv2_descriptor
#undef lv2ui_descriptor

extern "C" const LV2_Descriptor* zimlaWrappedLv2Descriptor(uint32_t index);
extern "C" const LV2UI_Descriptor* zimlaWrappedLv2UiDescriptor(uint32_t index);

namespace
{
const LV2_Descriptor& wrapped()
{
    return *zimlaWrappedLv2Descriptor(0);
}

struct Instance
{
    LV2_Handle inner = nullptr;
    juce::AudioProcessor* processor = nullptr;
    uint32_t controlPort = 0;
    const LV2_Atom_Sequence* control = nullptr;
    LV2_URID patchGet = 0, atomObject = 0, atomBlank = 0;
    bool activatedBefore = false;
};

const LV2_URID_Map* findUridMap(const LV2_Feature* const* features)
{
    for (auto f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, LV2_URID__map) == 0)
            return static_cast<const LV2_URID_Map*>((*f)->data);
    return nullptr;
}

bool asksForEveryValue(const Instance& self)
{
    if (self.control == nullptr)
        return false;
    LV2_ATOM_SEQUENCE_FOREACH(self.control, event)
    {
        const auto type = event->body.type;
        if ((type == self.atomObject || type == self.atomBlank) &&
            reinterpret_cast<const LV2_Atom_Object*>(&event->body)->body.otype == self.patchGet)
            return true;
    }
    return false;
}

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char* bundle,
                       const LV2_Feature* const* features)
{
    const auto* map = findUridMap(features);
    auto inner = wrapped().instantiate(&wrapped(), rate, bundle, features);
    // The wrapper made the processor on this thread, while instantiating.
    auto* processor = takeProcessorJustCreated();
    if (inner == nullptr || map == nullptr || processor == nullptr)
    {
        if (inner != nullptr)
            wrapped().cleanup(inner);
        return nullptr;
    }
    auto* self = new Instance;
    self->inner = inner;
    self->processor = processor;
    // The wrapper's ports: the audio ports first, then the control input.
    self->controlPort =
        (uint32_t)(processor->getTotalNumInputChannels() + processor->getTotalNumOutputChannels());
    self->patchGet = map->map(map->handle, LV2_PATCH__Get);
    self->atomObject = map->map(map->handle, LV2_ATOM__Object);
    self->atomBlank = map->map(map->handle, LV2_ATOM__Blank);
    return self;
}

void connectPort(LV2_Handle handle, uint32_t port, void* data)
{
    auto* self = static_cast<Instance*>(handle);
    if (port == self->controlPort)
        self->control = static_cast<const LV2_Atom_Sequence*>(data);
    wrapped().connect_port(self->inner, port, data);
}

void activate(LV2_Handle handle)
{
    auto* self = static_cast<Instance*>(handle);
    // The wrapper prepared the processor when it was made; every later activation is a new start
    // of playback, with what a new start means (no voice left sounding, the same random draws).
    if (std::exchange(self->activatedBefore, true))
        self->processor->prepareToPlay(self->processor->getSampleRate(), self->processor->getBlockSize());
    if (wrapped().activate != nullptr)
        wrapped().activate(self->inner);
}

void run(LV2_Handle handle, uint32_t samples)
{
    auto* self = static_cast<Instance*>(handle);
    // Flagging every parameter as changed makes the wrapper send each one's value this cycle.
    // The wrapper itself sets parameters from the audio thread for the host's patch:Set; this
    // takes the same path (its listeners only mark the value for sending).
    if (asksForEveryValue(*self))
        for (auto* parameter : self->processor->getParameters())
            parameter->sendValueChangedMessageToListeners(parameter->getValue());
    wrapped().run(self->inner, samples);
}

void deactivate(LV2_Handle handle)
{
    auto* self = static_cast<Instance*>(handle);
    if (wrapped().deactivate != nullptr)
        wrapped().deactivate(self->inner);
}

void cleanup(LV2_Handle handle)
{
    auto* self = static_cast<Instance*>(handle);
    wrapped().cleanup(self->inner);
    delete self;
}

LV2_Handle innerOf(LV2_Handle handle)
{
    return static_cast<Instance*>(handle)->inner;
}

const LV2_State_Interface* wrappedState()
{
    return static_cast<const LV2_State_Interface*>(wrapped().extension_data(LV2_STATE__interface));
}

LV2_State_Status saveState(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                           uint32_t flags, const LV2_Feature* const* features)
{
    return wrappedState()->save(innerOf(handle), store, state, flags, features);
}

LV2_State_Status restoreState(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                              uint32_t flags, const LV2_Feature* const* features)
{
    return wrappedState()->restore(innerOf(handle), retrieve, state, flags, features);
}

const void* extensionData(const char* uri)
{
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
    {
        static const LV2_State_Interface state{saveState, restoreState};
        return wrappedState() != nullptr ? &state : nullptr;
    }
    if (const void* mended = lv2BundleDescriptionExtension(uri, wrapped().extension_data))
        return mended;
    return wrapped().extension_data(uri);
}

const LV2UI_Descriptor& wrappedUi()
{
    return *zimlaWrappedLv2UiDescriptor(0);
}

LV2UI_Handle instantiateUi(const LV2UI_Descriptor*, const char* pluginUri, const char* bundle,
                           LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                           const LV2_Feature* const* features)
{
    // The editor reaches the wrapper's instance directly; it reads its features only here.
    std::vector<LV2_Feature> copies;
    for (auto f = features; f != nullptr && *f != nullptr; ++f)
        copies.push_back(std::strcmp((*f)->URI, LV2_INSTANCE_ACCESS_URI) == 0 && (*f)->data != nullptr
                             ? LV2_Feature{(*f)->URI, innerOf((*f)->data)}
                             : **f);
    std::vector<const LV2_Feature*> pointers;
    for (const auto& f : copies)
        pointers.push_back(&f);
    pointers.push_back(nullptr);
    return wrappedUi().instantiate(&wrappedUi(), pluginUri, bundle, write, controller, widget,
                                   pointers.data());
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    if (index != 0 || zimlaWrappedLv2UiDescriptor(0) == nullptr)
        return nullptr;
    static const LV2UI_Descriptor descriptor{wrappedUi().URI, instantiateUi, wrappedUi().cleanup,
                                             wrappedUi().port_event, wrappedUi().extension_data};
    return &descriptor;
}

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    if (index != 0 || zimlaWrappedLv2Descriptor(0) == nullptr)
        return nullptr;
    static const LV2_Descriptor descriptor{wrapped().URI, instantiate, connectPort, activate,
                                           run,           deactivate,  cleanup,     extensionData};
    return &descriptor;
}
