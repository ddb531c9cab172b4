// The editor's construction and teardown: every control with its bounds and set-up, created in
// the order that is also its stacking order, and the painting of the plate behind them.
#include "editor/EditorArtwork.h"
#include "editor/EditorLayout.h"
#include "editor/ZimlaAudioProcessorEditor.h"

#include "editor/ScopeWindow.h"
#include "plugin/EngineAccess.h"

namespace
{
// ARGB with alpha 00: nothing is drawn, so whatever lies behind a label or field shows through.
const juce::Colour transparent(0x00000000u);
const juce::Colour highlight(0xffbcbcffu);
const juce::Colour comboArrow(0xffff40c0u);

// Indexed by filter type: createControls makes one toggle per entry in this order, and
// filterToggle(type) finds it again by the same index, so "LP12" is type 0 and "OFF" is type 4.
// Reordering the names alone would put them on the wrong filters.
const char* const filterNames[] = {"LP12", "LP24", "BP", "HP", "OFF"};
const char* const sensitivityTexts[] = {"velocity sensitive", "pitch bend sensitive", "mod wheel sensitive",
                                        "aftertouch sensitive"};

void setUpComboBox(juce::ComboBox& box)
{
    box.setEditableText(false);
    box.setJustificationType(juce::Justification::centredLeft);
    box.setTextWhenNothingSelected({});
    box.setTextWhenNoChoicesAvailable("(no choices)");
}

// An interval of 0.0 leaves the slider continuous; 0.01 snaps it to hundredths, 101 positions from
// 0.00 to 1.00. There is no text box, so the value is shown by the thumb alone.
void setUpLinearSlider(juce::Slider& slider, juce::Slider::SliderStyle style, double interval)
{
    slider.setRange(0.0, 1.0, interval);
    slider.setSliderStyle(style);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
}

// A line of small text that shows the plate behind it.
void setUpPlainLabel(juce::Label& label, float fontHeight, juce::Justification justification)
{
    label.setFont(juce::Font(fontHeight, juce::Font::plain));
    label.setJustificationType(justification);
    label.setEditable(false, false, false);
    label.setColour(juce::TextEditor::textColourId, juce::Colours::black);
    label.setColour(juce::TextEditor::backgroundColourId, transparent);
}
} // namespace

// Runs in a fixed order: the controls are created first, because the later loops dereference
// entries of their arrays; the zoom follows the layout's own size; then the preset lists are read,
// the boxes filled and every control written from the sound. The looks, key listener and initial
// enabled states come last. Whatever is registered or lent out here is taken back in the
// destructor.
ZimlaAudioProcessorEditor::ZimlaAudioProcessorEditor(juce::AudioProcessor& p)
    : juce::AudioProcessorEditor(p), sound(engineOf(p)), plate(EditorArtwork::background())
{
    // The look keeps working from this plate by address. The plate is declared before the look, so
    // it is built earlier and destroyed later.
    editorLook = std::make_unique<LydLookAndFeel>(&plate, this);

    createControls();
    setSize(EditorLayout::width, EditorLayout::height);
    // A host may resize a plug-in's editor, and its size becomes a zoom; the application's
    // window follows the editor instead and offers the steps only.
    const bool inPlugin = p.wrapperType != juce::AudioProcessor::wrapperType_Standalone &&
                          p.wrapperType != juce::AudioProcessor::wrapperType_Undefined;
    if (inPlugin)
    {
        // The host may resize the editor, but no resize corner is drawn over the layout.
        setResizable(true, false);
        // The cast keeps this a floating-point division: with integers, 3 / 2 would give a ratio
        // of 1 instead of 1.5.
        getConstrainer()->setFixedAspectRatio((double)EditorLayout::width / EditorLayout::height);
    }
    // The zoom the user chose last, else the desktop's; the latter is not remembered, so that
    // the next start follows the desktop again.
    if (const float chosen = sound.editorZoom(); chosen > 0.0f)
        applyZoom(inPlugin ? (double)chosen : (double)nearestZoomStep(chosen));
    else
        applyZoom(desktopZoom());

    // The radio switches act when the mouse button goes down, not when it is released; the voice
    // modes below do the same.
    for (auto* t : filterToggles)
        t->setTriggeredOnMouseDown(true);
    for (auto* t : {&monophonicToggle, &polyphonicToggle, &monopolyToggle})
        t->setTriggeredOnMouseDown(true);
    for (int k0 = 0; k0 < slotCount; ++k0)
    {
        // Indices count from 0 while the names count from 1: the slider with index 0 is "X1".
        xSliders[k0]->sliderIndex = k0;
        xSliders[k0]->substituteValue = [this](SliderForXParam& x) { substituteXSlider(x); };
    }
    // "VOL" is a playing control, like a mixer's fader: it is not part of a user preset, so
    // moving it neither marks the sound modified nor makes an undo step.
    for (SliderUndoable* s : {&portamentoSlider, &polySensSlider})
        s->undoSteps = this;
    for (auto* x : xSliders)
        x->undoSteps = this;

    // The captions of the labelled fields are children of the editor, beside their fields.
    for (int k0 = 0; k0 < slotCount; ++k0)
        for (auto* l : {yLabels[k0], vcoLabels[k0]})
            addAndMakeVisible(l->caption);
    addAndMakeVisible(gLabel.caption);
    addAndMakeVisible(hLabel.caption);

    // Item ids are the category index plus one, because a JUCE combo box keeps id 0 for "nothing
    // selected". Category 0 has id 1, and "All" takes the id after the last category; the
    // separator uses none.
    for (int c = 0; c < numPresetCategories; ++c)
        categoryBox.addItem(presetCategoryNames[c], c + 1);
    categoryBox.addSeparator();
    categoryBox.addItem("All", numPresetCategories + 1);

    askOkCancel =
        [this](const juce::String& title, const juce::String& message, std::function<void(bool)> answer)
    {
        // With a callback the call returns at once, and the answer arrives later on the message
        // thread. Code after a question must therefore not assume it has been answered.
        juce::AlertWindow::showOkCancelBox(
            juce::MessageBoxIconType::QuestionIcon, title, message, "OK", "Cancel", this,
            juce::ModalCallbackFunction::create(
                [editor = juce::Component::SafePointer<juce::Component>(this), answer](int result)
                {
                    // The safe pointer turns null when the editor is deleted while the box is
                    // open; the answer is then dropped, since it may refer to the editor. OK gives
                    // result 1, Cancel 0.
                    if (editor != nullptr)
                        answer(result == 1);
                }));
    };

    // The order matters: the lists must be read before a category is selected, and the category
    // selected before "Preset" is filled, since that box shows the current category's list. No
    // notifications are sent, so filling the boxes does not count as the user choosing a preset.
    clearAndReBuildListsOfPresets();
    categoryBox.setSelectedId(sound.identity().category + 1, juce::dontSendNotification);
    buildPresetBox(juce::dontSendNotification);
    // A user preset the engine played before this editor existed is found by its name.
    if (const auto id = sound.identity(); !id.factory)
        for (const auto& cell : catalogue.allPresets)
            if (!cell.isFactory && cell.name == id.name)
            {
                // The cell is copied, so it does not depend on the lists staying as they are. The
                // first user preset with the name is taken; without a match savedAs stays empty.
                savedAs = cell;
                break;
            }

    sendProcessorParamsToEditor();

    // "SAVE" starts off; enableSave turns it on after an edit, provided savedAs names a user
    // preset.
    saveButton.setEnabled(false);
    // The refresh above already shows whatever the host has given so far, so counting starts from
    // here and the timer has only later sounds to look for.
    hostSoundsSeen = sound.hostSoundChanges();
    // JUCE timers call back on the message thread, where this constructor runs too, so the first
    // tick cannot come before construction is finished.
    startTimer(50);
    // Child components without a look of their own inherit this one; the two combo boxes get
    // theirs below.
    setLookAndFeel(editorLook.get());
    for (auto* box : {&presetBox, &categoryBox})
    {
        box->setLookAndFeel(&comboLook);
        box->setColour(juce::ComboBox::buttonColourId, comboArrow);
    }
    addKeyListener(this);
    messageLabel.addListener(this);
    undoButton.setEnabled(false);
    redoButton.setEnabled(false);
    // createControls made every control it placed visible, so these two have to be hidden
    // afterwards.
    multiThreadToggle.setVisible(false);
    saveFactoryPresetButton.setVisible(false);
    multiThreadToggle.setToggleState(sound.settings().multithreading, juce::dontSendNotification);
    // The slider was created early, so later siblings would otherwise be stacked above it wherever
    // they overlap.
    volumeSlider.setAlwaysOnTop(true);
}

ZimlaAudioProcessorEditor::~ZimlaAudioProcessorEditor()
{
    // The symbol window holds a reference to its switch, so it is closed while the switch still
    // exists.
    symbolWindow.reset();
    scopeWindow.reset();
    // Leaving save-as mode restores colours and the "Preset" box, so it happens while the controls
    // and looks are intact. False keeps the "Saving canceled" message from being posted.
    if (saveAsInProgress)
        cancelSaveAs(false);
    // Nothing may call back into a half-destroyed editor: the timers stop first.
    stopTimer();
    twinkleThread.stop();
    stopMessageThread.stop();
    stopSaturationThread.stop();
    removeKeyListener(this);
    // The looks and feels die after the controls (declared before them); every component must
    // have let go of them by then.
    setLookAndFeel(nullptr);
    // The boxes were given comboLook directly, so clearing the editor's own look does not reach
    // them.
    presetBox.setLookAndFeel(nullptr);
    categoryBox.setLookAndFeel(nullptr);
}

void ZimlaAudioProcessorEditor::paint(juce::Graphics& g)
{
    // The title and captions are drawn at the context's pixel scale; the plate is the very
    // image the look and feel cuts the controls' faces from.
    g.setColour(juce::Colours::black);
    EditorArtwork::paintEditorBackground(g);
}

void ZimlaAudioProcessorEditor::setUpFormulaField(juce::Label& label, float fontHeight)
{
    label.setFont(juce::Font(fontHeight, juce::Font::plain));
    label.setJustificationType(juce::Justification::centredLeft);
    // A single click opens the field. The last argument keeps what was typed when the focus is
    // lost, so leaving a field commits its text instead of discarding it.
    label.setEditable(true, true, false);
    label.setColour(juce::Label::backgroundColourId, transparent);
    label.setColour(juce::Label::textColourId, juce::Colours::white);
    label.setColour(juce::Label::outlineColourId, transparent);
    // The TextEditor colours apply while the field is open: white on solid black, in place of the
    // see-through face it has at rest.
    label.setColour(juce::TextEditor::textColourId, juce::Colours::white);
    label.setColour(juce::TextEditor::backgroundColourId, juce::Colours::black);
    label.setColour(juce::TextEditor::highlightColourId, highlight);
    // Makes the editor's labelTextChanged, editorShown and editorHidden run for this field;
    // without it a typed formula would never reach its slot.
    label.addListener(this);
}

// The sequence of place calls is the stacking order: a control placed later lies above an earlier
// one where they overlap. Moving a block therefore changes what is drawn, and clicked, on top.
void ZimlaAudioProcessorEditor::createControls()
{
    using namespace EditorLayout;
    auto place = [this](juce::Component& c, juce::Rectangle<int> bounds)
    {
        addAndMakeVisible(c);
        c.setBounds(bounds);
    };
    auto listenTo = [this](juce::Button& b) { b.addListener(this); };

    // The qualifier is needed where a layout name is also a member of the editor: a plain
    // presetBox here would mean the combo box, and a plain undo the function inherited from
    // juce::UndoManager.
    place(presetBox, EditorLayout::presetBox);
    setUpComboBox(presetBox);
    presetBox.addListener(this);
    place(categoryBox, EditorLayout::categoryBox);
    setUpComboBox(categoryBox);
    categoryBox.addListener(this);

    place(messageLabel, message);
    setUpPlainLabel(messageLabel, 15.0f, juce::Justification::centred);

    place(volumeSlider, volume);
    setUpLinearSlider(volumeSlider, juce::Slider::LinearVertical, 0.0);
    volumeSlider.addListener(this);

    for (int k0 = 0; k0 < slotCount; ++k0)
    {
        // The array owns the slider and deletes it with the editor.
        auto* x = xSliders.add(new SliderForXParam("X" + juce::String(k0 + 1)));
        place(*x, xSlider(k0));
        // Steps of 0.01 match the two decimals written when a slider's value replaces its name in
        // the formulas.
        x->setRange(0.0, 1.0, 0.01);
        x->setSliderStyle(juce::Slider::LinearVertical);
        x->setTextBoxStyle(juce::Slider::TextBoxBelow, false, xTextBoxWidth, xTextBoxHeight);
        x->setColour(juce::Slider::textBoxBackgroundColourId, juce::Colour(0x00ffffffu));
        x->addListener(this);
    }

    place(portamentoSlider, EditorLayout::portamento);
    setUpLinearSlider(portamentoSlider, juce::Slider::LinearHorizontal, 0.01);
    portamentoSlider.addListener(this);

    // The curve editors are created at this point so that they lie above the sliders placed so far
    // and below the formula fields that follow.
    createCurveEditors();

    place(waveFormLabel, EditorLayout::waveFormLabel);
    place(frequencyLabel, EditorLayout::frequencyLabel);
    place(resonanceLabel, EditorLayout::resonanceLabel);
    for (auto* l : {&waveFormLabel, &frequencyLabel, &resonanceLabel})
        setUpFormulaField(*l, 15.0f);

    for (int k0 = 0; k0 < slotCount; ++k0)
    {
        auto* y = yLabels.add(new LabeledLabel("Y label", "Y" + juce::String(k0 + 1) + " = "));
        place(*y, yLabel(k0));
        setUpFormulaField(*y, 13.0f);
    }
    // A loop of its own, not joined with the one above: all Y fields come before all VCO fields in
    // the stacking order.
    for (int k0 = 0; k0 < slotCount; ++k0)
    {
        auto* v = vcoLabels.add(new LabeledLabel("VCO label", "VCO" + juce::String(k0 + 1) + " freq : "));
        place(*v, vcoLabel(k0));
        setUpFormulaField(*v, 13.0f);
    }

    for (int type = 0; type < 5; ++type)
    {
        auto* t = filterToggles.add(new juce::ToggleButton(filterNames[type]));
        place(*t, EditorLayout::filterToggle(type));
        // Toggles with the same parent and group id exclude each other: switching one on switches
        // the others off. Group 1 is the filter type, group 2 the voice mode.
        t->setRadioGroupId(1);
        listenTo(*t);
    }
    place(monophonicToggle, EditorLayout::monophonic);
    place(polyphonicToggle, EditorLayout::polyphonic);
    for (auto* t : {&monophonicToggle, &polyphonicToggle})
    {
        t->setRadioGroupId(2);
        listenTo(*t);
    }

    place(saveButton, save);
    place(prevButton, previous);
    place(nextButton, EditorLayout::next);
    place(saveAsButton, EditorLayout::saveAs);
    for (auto* b : {&saveButton, &prevButton, &nextButton, &saveAsButton})
        listenTo(*b);

    for (int i = 0; i < 4; ++i)
    {
        auto* l = sensitivityLabels.add(new juce::Label("new label", sensitivityTexts[i]));
        place(*l, sensitivityLabel(i));
        setUpPlainLabel(*l, 10.0f, juce::Justification::centredRight);
    }

    place(undoButton, EditorLayout::undo);
    place(redoButton, EditorLayout::redo);
    place(symbolListToggle, EditorLayout::symbolList);
    place(monopolyToggle, EditorLayout::monopoly);
    // Joins the group of the monophonic and polyphonic toggles although it is placed later, so the
    // three voice modes exclude one another.
    monopolyToggle.setRadioGroupId(2);
    place(susPedMonoToggle, susPedMono);
    susPedMonoToggle.setTooltip(
        "You can use the sustain pedal to play legato even if your fingers play staccato "
        "(and then you can avoid portamento effects) ");
    for (auto* b : {&undoButton, &redoButton})
        listenTo(*b);
    for (auto* b : {&symbolListToggle, &monopolyToggle, &susPedMonoToggle})
        listenTo(*b);

    place(polySensSlider, EditorLayout::polySens);
    setUpLinearSlider(polySensSlider, juce::Slider::LinearHorizontal, 0.01);
    polySensSlider.setTooltip(
        "The small duration beyong which two notes are no longer in a same chord but "
        "consecutive. (Decrease it if you play fast and accurate, increase it if you play "
        "slow and sloppy)");
    polySensSlider.addListener(this);

    place(multiThreadToggle, EditorLayout::multiThread);
    place(saveFactoryPresetButton, EditorLayout::saveFactoryPreset);
    place(releasePortamentoToggle, EditorLayout::releasePortamento);
    releasePortamentoToggle.setTooltip(
        "When you play legato you can control the shortness of the portamento by "
        "releasing faster and reducing the overlap time between two notes");
    // Only a starting state, set without calling the handler; the constructor's refresh from the
    // sound comes later and decides what is shown.
    releasePortamentoToggle.setToggleState(true, juce::dontSendNotification);
    place(retriggerToggle, EditorLayout::retrigger);
    retriggerToggle.setTooltip(
        "In monophonic mode, a note can be played again if it is still down when another "
        "played note is released");
    // The casts give the list a single element type: it mixes a TextButton with ToggleButtons, and
    // the loop could not deduce one from them.
    for (auto* b : {(juce::Button*)&multiThreadToggle, (juce::Button*)&saveFactoryPresetButton,
                    (juce::Button*)&releasePortamentoToggle, (juce::Button*)&retriggerToggle})
        listenTo(*b);

    place(hLabel, EditorLayout::hLabel);
    place(gLabel, EditorLayout::gLabel);
    for (auto* l : {&hLabel, &gLabel})
        setUpFormulaField(*l, 13.0f);

    place(scopeToggle, EditorLayout::scope);
    scopeToggle.setTooltip("What the formulas compute: a trace of any slot, the spectrum, the level and "
                           "the engine's load (Ctrl+K)");
    listenTo(scopeToggle);
}

// Gives null for a value that is none of the three modes, so the result must be checked before use
// when the mode may be unknown.
juce::ToggleButton* ZimlaAudioProcessorEditor::modeToggle(int mode)
{
    switch (mode)
    {
        case monophonicMode:
            return &monophonicToggle;
        case polyphonicMode:
            return &polyphonicToggle;
        case monopolyMode:
            return &monopolyToggle;
        default:
            return nullptr;
    }
}

juce::ToggleButton* ZimlaAudioProcessorEditor::filterToggle(int type)
{
    // Types 0 to 4 give a toggle once createControls has run; a negative type, 5 or more, or a
    // call before that gives null.
    return type >= 0 && type < filterToggles.size() ? filterToggles[type] : nullptr;
}
