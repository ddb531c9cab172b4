// The synthesizer's editor: one component of fixed size holding the formula fields, the X
// sliders, the settings, 48 curve editors, the preset browser and the message line. It reaches
// the engine only through the SoundController door and never holds the engine lock itself.
//
// Its implementation is split by concern:
//   ZimlaEditorConstruction.cpp  controls, their set-up and stacking, construction and teardown
//   ZimlaEditorRefresh.cpp       rewriting every control from the sound, the 50 ms timer
//   ZimlaEditorCurves.cpp        the two curve-editor layouts and the curve editors' host
//   ZimlaEditorHandlers.cpp      what the switches, settings, sliders, formula fields and keys do
//   ZimlaEditorUndo.cpp          undo steps, "UNDO" and "REDO", the X-slider substitution
//   ZimlaEditorFlashes.cpp       the message line's hold, the saturation flash, the save-as blink,
//                                the health guard's report and red frame
//   ZimlaEditorPresets.cpp       the preset browser and the save flows
#pragma once

#include "editor/EditorFonts.h"
#include "editor/EditorSliders.h"
#include "editor/FuncEditor.h"
#include "editor/GuardFrame.h"
#include "editor/LabeledLabel.h"
#include "editor/LydLookAndFeel.h"
#include "editor/MessageBoard.h"
#include "editor/PresetBrowser.h"
#include "editor/SymbolListWindow.h"
#include "plugin/EngineAccess.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class ScopeWindow;

class ZimlaAudioProcessorEditor : public juce::AudioProcessorEditor,
                                  public juce::Timer,
                                  public juce::TextEditor::Listener,
                                  public juce::KeyListener,
                                  public juce::UndoManager,
                                  public juce::ComboBox::Listener,
                                  public juce::Slider::Listener,
                                  public juce::Label::Listener,
                                  public juce::Button::Listener,
                                  public FuncEditor::Host
{
public:
    /** `p` is Zimla's processor, the one that creates the editor. Message thread. */
    explicit ZimlaAudioProcessorEditor(juce::AudioProcessor& p);
    ~ZimlaAudioProcessorEditor() override;

    void paint(juce::Graphics&) override;
    /** The layout is fixed: nothing moves when the editor is resized or scaled. A size a
        plug-in's host gives is taken up as a zoom (parentSizeChanged); the layout's own size
        comes back. */
    void resized() override;
    /** In a plug-in, the host's window is the parent: the editor zooms to fill it. */
    void parentSizeChanged() override;

    // Zoom (ZimlaEditorZoom.cpp): the fixed layout drawn larger or smaller as a whole.
    static constexpr std::array<int, 5> zoomSteps{75, 100, 125, 150, 200};
    /** Draws the editor at `percent` of its size (within the steps' range: a plug-in's host
        may drag it to any size between them), under the host's own scale, and remembers it in
        the processor (the host state, the app's settings). Its parent sees its bounds in the
        parent change. */
    void setZoom(double percent);
    double zoom() const { return zoomPercent; }
    /** The next step up or down, or 100 %. */
    void zoomIn();
    void zoomOut();
    void resetZoom() { setZoom(100); }
    /** The host's scale (a display's density); the zoom applies on top of it. */
    void setScaleFactor(float newScale) override;
    /** The zoom of a first start, where the user chose none: the desktop's scale (Xft.dpi)
        beyond what JUCE's display scale already gives every window, snapped to a step. */
    static int desktopZoom();
    /** The step of zoomSteps nearest to `percent`. */
    static int nearestZoomStep(double percent);
    /** The Xft.dpi an X resource database text sets, 0 for none. */
    static double xftDpiIn(const juce::String& resources);
    /** A click on the title opens the zoom menu. */
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;
    /** The zoom menu, as the title shows it: one ticked item per step. */
    juce::PopupMenu zoomMenu();

    /** Rewrites every control from the sound, without notifications: after a preset load, an
        undo or redo, a formula edit, a save, and a document loaded into the processor. */
    void sendProcessorParamsToEditor();
    /** Shows, hides and sets the controls that depend on the voice mode. */
    void SetDoradirarGui();
    /** Greys the frequency and resonance formulas while the filter is off. */
    void setFreqAndResonnanceColor(bool repaint);
    /** Every 50 ms: host automation of the volume, portamento and X sliders reaches the screen,
        and the saturation flag is read. */
    void timerCallback() override;

    // Listeners of the controls.
    using juce::Component::keyPressed;
    using juce::Component::keyStateChanged;
    /** Escape ends a save-as; the developer shortcut; keys typed into a formula field stay;
        outside the fields Command+Z undoes, Command+Shift+Z and Command+Y redo. */
    bool keyPressed(const juce::KeyPress&, juce::Component*) override;
    /** Key presses and releases stay with a formula field being typed into, so that a host
        does not take them as its own shortcuts (the space bar as play, say). */
    bool keyStateChanged(bool isKeyDown, juce::Component*) override;
    void comboBoxChanged(juce::ComboBox*) override;
    void sliderValueChanged(juce::Slider*) override;
    void labelTextChanged(juce::Label*) override;
    /** A text editor opened on the "Preset" box while a save-as names its preset: Escape typed
        there ends the save-as. */
    void editorShown(juce::Label*, juce::TextEditor&) override;
    /** A formula field's text editor: Enter commits, and tries a refused text again even
        unchanged. */
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    /** A formula field closing otherwise than by Enter puts the last good text back in place
        of a refused one left as it was. */
    void editorHidden(juce::Label*, juce::TextEditor&) override;
    void buttonClicked(juce::Button*) override;

    // The curve editors' host (see FuncEditor::Host), also where sliders record their steps.
    CFuncDrawer* curveFor(CurveFamily family, int index) override;
    std::unique_ptr<MyUndoableAction> openUndoStep() override;
    void beginCurveEdit(CFuncDrawer& curve) override;
    void endCurveEdit(CFuncDrawer& curve) override;
    void PerformUndoableActionWithAfterStateHere(std::unique_ptr<MyUndoableAction> step) override;

    // Undo and the X-slider substitution.
    /** Writes the slider's value, with two decimals, into every formula in place of its name:
        one undo step. */
    void substituteXSlider(SliderForXParam& slider);
    /** One label's part of the substitution: its text with every `name` replaced, which the
        label's own handler then compiles. */
    void ReplaceXSliderWithItsValueInLabel(juce::Label* label, const juce::String& name,
                                           const juce::String& valueText);

    // The preset browser (ZimlaEditorPresets.cpp).
    /** Reads both stores again into the lists. */
    void clearAndReBuildListsOfPresets();
    /** Fills "Preset" with the current list, selecting the current sound's name; when the
        sound is not in the list, the first entry, unless `orFirst` is false (nothing then). */
    void buildPresetBox(juce::NotificationType notification, bool orFirst = true);
    /** Fills "Preset" for a save-as: user entries to pick as the target, factory ones greyed. */
    void buildSaveAsPresetBox();
    /** Ends a save-as: writes the sound under the box's name, asking before an overwrite. */
    void terminateSaveAs();
    void ChangePresetBoxTextWithANumberToAvoidExistingFactoryNames();
    /** Asks before unsaved edits would be lost; `then` runs with true when they may be (at
        once when there are none, after the answer otherwise). */
    void WarningYouWillLooseYourChanges(std::function<void(bool)> then);
    /** The list "Category" shows: one category, or all of them. */
    const PresetList& currentList() const;
    /** The user preset the sound is saved as: the file "SAVE" writes, with the name that file
        held when the sound was loaded from it or saved into it. None for a factory preset, and
        none once that preset is deleted: "SAVE" then writes nothing and stays disabled until a
        user preset is loaded or saved. */
    std::optional<PresetCell> savedAs;
    /** After an edit: "SAVE" comes on when there is a user preset to save the sound into. */
    void enableSave();
    /** A sound document is about to replace the sound: the start of its undo step. */
    std::unique_ptr<MyUndoableAction> beginDocumentLoad();
    /** The document is in the sound: its undo step is recorded and every control shows it. */
    void endDocumentLoad(std::unique_ptr<MyUndoableAction> step);
    /** A host gave the processor a sound (a session, a preset, a program): shown as a load
        from the browser is, its undo history gone. The timer looks for one. */
    void showSoundFromHost();
    int hostSoundsSeen = 0;

    /** A question with the buttons OK and Cancel. `answer` gets true for OK, once answered; the
        editor may be gone by then, and then it is not called. Tests put their own in. */
    using OkCancelQuestion = std::function<void(const juce::String& title, const juce::String& message,
                                                std::function<void(bool ok)> answer)>;
    OkCancelQuestion askOkCancel;

    /** Shows a message ("Saving done"...) for ten seconds. */
    void showMessage(const juce::String& text);

    /** A formula field whose text the compiler refused after Enter: the text stays there for
        correcting, framed in red, while the sound plays the last good text. Escape or leaving
        the field puts that text back; any refresh of the fields from the sound ends it too. */
    struct RefusedText
    {
        juce::Label* field = nullptr;
        juce::String lastGood, typed;
    };
    const RefusedText& refusedText() const { return refused; }
    static constexpr juce::uint32 refusedFrameColour = 0xffff3030u;
    /** The saturation flag was raised since the last look: the waveform formula flashes red
        for a second, unless it is flashing already. */
    void showSaturation();

    /** Reports of voices silenced for a non-number: the message names the slot and the voice,
        and the slot's field is framed in red until it is next edited. */
    void showGuardTrips();
    /** The formula field of a slot. */
    juce::Label* fieldOfSlot(FormulaSlot slot);

    /** With Command (Ctrl outside macOS): opens or closes the scope window. */
    static constexpr int scopeShortcutKey = 'K';
    /** With Shift and Command (Ctrl outside macOS): shows or hides the developer controls. */
    static constexpr int developerShortcutKey = 'D';

    /** The message line's messages, each up for its own ten seconds (see MessageBoard). A
        timer on the message thread takes each down when its time is over. */
    class StopMessageThread : private juce::Timer
    {
    public:
        explicit StopMessageThread(ZimlaAudioProcessorEditor& editor) : owner(editor) {}
        /** Shows `text` for ten seconds from now, in place of any message `source` has up. */
        void post(const juce::String& source, const juce::String& text);
        /** Takes `source`'s message down at once: its trouble is over. */
        void takeDown(const juce::String& source);
        /** Whether some message is up: the help line waits until none is. */
        bool isRunning() const { return !board.isEmpty(); }
        void stop()
        {
            stopTimer();
            board.clear();
        }
        /** Takes down the messages whose time is over and shows what remains. */
        void timerCallback() override;
        static constexpr int holdMilliseconds = (int)MessageBoard::lifetimeMilliseconds;
        /** Milliseconds, of any origin; tests drive their own. */
        std::function<juce::int64()> clock = [] { return juce::Time::currentTimeMillis(); };

    private:
        /** Writes the line and sets the timer for the next message's end. */
        void show();
        ZimlaAudioProcessorEditor& owner;
        MessageBoard board;
    };

    /** The waveform formula's red flash: one second, then transparent again. */
    class StopSaturationThread : private juce::Timer
    {
    public:
        explicit StopSaturationThread(ZimlaAudioProcessorEditor& editor) : owner(editor) {}
        void start();
        bool isRunning() const { return isTimerRunning(); }
        void stop() { stopTimer(); }
        void timerCallback() override;
        static constexpr int flashMilliseconds = 1000;
        static constexpr juce::uint32 flashColour = 0xe0ff0000u;

    private:
        ZimlaAudioProcessorEditor& owner;
    };

    /** While a save-as is under way, "SAVE AS" and the "Category" text blink every 300 ms.
        It stops at its first tick after the save-as has ended. */
    class TwinkleThread : private juce::Timer
    {
    public:
        explicit TwinkleThread(ZimlaAudioProcessorEditor& editor) : owner(editor) {}
        void start();
        bool isRunning() const { return isTimerRunning(); }
        void stop() { stopTimer(); }
        void timerCallback() override;
        static constexpr int periodMilliseconds = 300;
        bool twinklePhase = true;

    private:
        ZimlaAudioProcessorEditor& owner;
    };

    //==============================================================================
    SoundController sound;
    PresetCatalogue catalogue;
    bool smallCurveLayout = false;
    bool saveAsInProgress = false;
    bool replacingXSlider = false;

    // The plate behind everything: the look and feel cuts every control's texture from it.
    juce::Image plate;

private:
    juce::TooltipWindow tooltipWindow{nullptr, 700};
    std::unique_ptr<LydLookAndFeel> editorLook;
    PlainLookAndFeel comboLook;

public:
    // The controls, in creation order, which is also their stacking order. Declared after the
    // looks and feels so that they go first.
    juce::ComboBox presetBox{"Preset"};
    juce::ComboBox categoryBox{"Category"};
    juce::Label messageLabel{"message", "\n"};
    SliderUndoable volumeSlider{"VOL"};
    juce::OwnedArray<SliderForXParam> xSliders;
    SliderUndoable portamentoSlider{"portamento"};
    // Curve editors: wave slots, envelope editors and release editors of each layout.
    juce::OwnedArray<FuncEditor> largeWaves, largeEnvelopes, largeReleases;
    juce::OwnedArray<FuncEditor> smallWaves, smallEnvelopes, smallReleases;
    juce::Label waveFormLabel{"wave form label", {}};
    juce::Label frequencyLabel{"frequency label", {}};
    juce::Label resonanceLabel{"resonance label", {}};
    juce::OwnedArray<LabeledLabel> yLabels, vcoLabels;
    juce::OwnedArray<juce::ToggleButton> filterToggles; // LP12, LP24, BP, HP, OFF
    juce::ToggleButton monophonicToggle{"monophonic"};
    juce::ToggleButton polyphonicToggle{"polyphonic"};
    juce::TextButton saveButton{"SAVE"};
    juce::TextButton prevButton{"PREV"};
    juce::TextButton nextButton{"NEXT"};
    juce::TextButton saveAsButton{"SAVE AS"};
    juce::OwnedArray<juce::Label> sensitivityLabels; // vel, ptb, mdw, aft
    juce::TextButton undoButton{"UNDO"};
    juce::TextButton redoButton{"REDO"};
    juce::ToggleButton symbolListToggle{"symbol list"};
    juce::ToggleButton monopolyToggle{"monopoly"};
    juce::ToggleButton susPedMonoToggle{"sus. ped. mono"};
    SliderUndoable polySensSlider{"poly sens"};
    juce::ToggleButton multiThreadToggle{"Multi Thread"};
    juce::TextButton saveFactoryPresetButton{"save factory preset"};
    juce::ToggleButton releasePortamentoToggle{"release portamento"};
    juce::ToggleButton retriggerToggle{"retrigger"};
    LabeledLabel hLabel{"h label", "h(x,y,z)"};
    LabeledLabel gLabel{"g label", "g(x,y,z)"};
    juce::ToggleButton scopeToggle{"scope"};
    /** The label inside the "Preset" box, editable during a save-as. The box makes a new one
        whenever its look and feel changes. */
    juce::Label* presetBoxLabel() const;

    StopMessageThread stopMessageThread{*this};
    StopSaturationThread stopSaturationThread{*this};
    TwinkleThread twinkleThread{*this};
    /** Open exactly while "symbol list" is on. */
    std::unique_ptr<SymbolListDocumentWindow> symbolWindow;
    /** Open exactly while "scope" is on. */
    std::unique_ptr<ScopeWindow> scopeWindow;

    /** The toggle of a voice mode and of a filter type. */
    juce::ToggleButton* modeToggle(int mode);
    juce::ToggleButton* filterToggle(int type);

private:
    double zoomPercent = 100.0;
    float hostScale = 1.0f;
    /** The transform's scale at a zoom: the host's scale times the zoom. */
    float drawingScale(double percent) const;
    /** The zoom at which the drawing fills as much of `area` (in the parent's pixels) as its
        fixed aspect allows, without passing it; not limited to the steps' range. */
    double zoomToFill(juce::Rectangle<int> area) const;
    /** The zoom drawn, not remembered (a first start's desktop zoom). */
    void applyZoom(double percent);
    /** In a plug-in: the host may resize the editor with the layout's aspect between the
        steps' extremes, limits the host reads in the editor's own, zoomed units. */
    void updateResizeLimits();

    void createControls();
    // Handlers by kind of control.
    void radioSwitchClicked(juce::Button& toggle);
    void settingToggleClicked(juce::Button& toggle);
    void undoClicked();
    void redoClicked();
    void showSymbolWindow(bool show);
    void showScopeWindow(bool show);
    void toggleDeveloperControls();
    // The preset buttons.
    void saveClicked();
    void saveAsClicked();
    void stepThroughPresets(int direction);
    void saveFactoryPreset();
    /** Ends a save-as without saving; `tell` shows "Saving canceled". */
    void cancelSaveAs(bool tell);
    /** Leaves save-as mode: the blink's colours back, "Preset" not editable. */
    void endSaveAsMode();
    /** After a save: the refresh, and "SAVE" off if the sound is safe on disk now. */
    void finishSave(bool saved);
    /** Writes the sound over `target`'s file, if that file still holds that preset, or, with
        no target, into a new file claimed in the folder as it is now. Says how it went on the
        message line; on success the sound is saved as that file. */
    bool writeUserPresetFile(const std::optional<PresetCell>& target);
    /** The "Preset" box's text editor during a save-as: Enter finishes the save-as, Escape
        cancels it; every other key edits the name. */
    struct SaveAsKeys : juce::KeyListener
    {
        explicit SaveAsKeys(ZimlaAudioProcessorEditor& e) : editor(e) {}
        bool keyPressed(const juce::KeyPress& key, juce::Component*) override;
        ZimlaAudioProcessorEditor& editor;
    };
    SaveAsKeys saveAsKeys{*this};
    void presetChosen(int position);
    void deleteChosen();
    void categoryChosen();
    /** Loads a preset of the lists: the history starts anew. */
    void loadPresetOf(const PresetCell& cell);

    bool isTypingInFormulaField() const;

    RefusedText refused;
    /** The field whose Enter is being handled: its refusal keeps the typed text. */
    juce::Label* enterPressedIn = nullptr;
    void keepRefusedText(juce::Label& field, const juce::String& typed, int caret);
    /** Ends the refused state, putting the last good text back when asked. */
    void dropRefusedText(bool putLastGoodBack);
    static void frameAsRefused(juce::Label& field, bool refusedText);
    /** The formula field a text editor edits, or null. */
    juce::Label* formulaFieldOf(const juce::TextEditor& ed) const;
    /** Compiles a formula field's text into its slot and says how that went. */
    void commitFormulaField(juce::Label& field, FormulaSlot slot, const juce::String& text);
    /** A field of the editor whose text editor is open (a click opened it), or null. */
    juce::TextEditor* openFieldEditor() const;

    /** A field opened by one click keeps the keyboard. A window that gets the keyboard back
        from the system (as after a list's pop-up closed) hands it to the control that had it
        before, the list box, and the keys typed into the open field would go there. */
    struct FieldFocusKeeper : juce::FocusChangeListener
    {
        explicit FieldFocusKeeper(ZimlaAudioProcessorEditor& e);
        ~FieldFocusKeeper() override;
        void globalFocusChanged(juce::Component* focused) override;
        ZimlaAudioProcessorEditor& editor;
    } fieldFocusKeeper{*this};
    /** The formula slot a label edits, if it is a slot's field. */
    std::optional<FormulaSlot> slotOfLabel(const juce::Label* label) const;
    void setUpFormulaField(juce::Label& label, float fontHeight);
    void createCurveEditors();
    void layOutFormulaColumn();
    void showCurves();
    void showMessageLine();
    LabeledLabel* formulaLabel(int order);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZimlaAudioProcessorEditor)
};
