// The synthesizer's application: processor and start sound, main window, what is saved at quit.
#include "shell/ZimlaStandAloneApplication.h"

#include "editor/ZimlaAudioProcessorEditor.h"
#include "plugin/EngineAccess.h"
#include "shell/AuxWindowLook.h"
#include "shell/LydSettings.h"
#include "shell/MainComponentWithKeyboard.h"
#include "shell/MidiInFilterComponent.h"
#include "shell/PluginEntry.h"
#include "shell/ZimlaIcon.h"
#include "shell/ZmvFile.h"

// Runs the synthesizer as a program of its own: it makes the processor, picks the sound to start
// with, puts the editor in a window and writes back what the next start needs.
// createLydProcessor() has to come before createMainWindow(), because the window, the keyboard
// component and the MIDI filter all take a reference to the processor. The quit, session and menu
// code then reaches the sound through doorOf() on that one processor. Its modified flag decides
// whether a quit asks a question or a termination keeps a recovery file, while sessions compare
// whole snapshots with sessionSound instead. At the end the window and the player go first and the
// processor last.
ZimlaStandAloneApplication::ZimlaStandAloneApplication() = default;

ZimlaStandAloneApplication::~ZimlaStandAloneApplication()
{
    // The player and the window hold the processor: they go first, whatever shutdown did.
    releaseInOrder();
    // After a finished shutdown() the pointer is already null and this does nothing.
    processor.reset();
}

// Walks the factory presets and then the user presets, and returns the first exact match. A
// factory preset therefore wins over a user preset of the same name: with "Bass" at factory 12 and
// user 0, the result is {true, 12}.
std::optional<PresetAddress> ZimlaStandAloneApplication::findStartPreset(const juce::String& wanted)
{
    for (const bool factory : {true, false})
        for (int index = 0;; ++index)
        {
            // The loop has no upper bound of its own: only a failed read ends it. With user files
            // 0, 1 and 2, of which 1 is damaged, index 1 is skipped, 2 is still compared, and 3,
            // which has no file, ends the search.
            juce::String name;
            int category = 0;
            if (!SoundController::presetNameAndCategory({factory, index}, name, category))
            {
                if (!factory && SoundController::userPresetFileExists(index))
                    continue; // a damaged file: the presets after it are still there
                break;
            }
            // A deleted preset with the wanted name does not end the search, so a later one that
            // is still in use can match.
            if (name == wanted && category < deletedPresetCategory)
                return PresetAddress{factory, index};
        }
    return std::nullopt;
}

void ZimlaStandAloneApplication::createLydProcessor()
{
    // A missing key reads as an empty string, and so does the empty name writeSettings() stores
    // for a nameless sound. Both lead to the first-run preset.
    juce::String wanted = settings()->getValue(programRef);
    if (wanted.isEmpty())
        wanted = firstRunPreset;

    // The same processor, with its editor, that the plug-in formats create.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    // JUCE's AudioProcessor constructor picks up the wrapper type set just before, so the creation
    // must stand between the two calls. The second call puts the type back, so that a processor
    // made later is not taken for a standalone one.
    std::unique_ptr<juce::AudioProcessor> created(createZimlaProcessorWithEditor());
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);

    // A sound that exists nowhere any more loads nothing: the constructed defaults play.
    if (const auto address = findStartPreset(wanted))
        doorOf(*created).loadPreset(*address);
    // The zoom the user chose; without one the editor follows the desktop's scale.
    doorOf(*created).setEditorZoom((float)juce::jlimit(0, 400, settings()->getIntValue(zoomRef, 0)));

    // The edits a termination kept come back, still unsaved; the file has done its work.
    if (juce::MemoryBlock kept; SoundController::readSoundFile(recoveryFile(), kept))
    {
        // This must follow the preset load above, which would otherwise replace the recovered
        // edits. The modified flag is set after the restore, so that the next quit asks about them
        // again. A recovery file that cannot be read is not deleted.
        doorOf(*created).restore(kept);
        doorOf(*created).setModified(true);
        recoveryFile().deleteFile();
    }

    // The instance's tuning and MPE switch as the last quit left them; a scale the reader
    // refuses now plays as twelve-tone equal.
    const auto tuning = LydSettings::readTuning(*settings());
    // The reader's message is dropped here, since no window exists yet to show it over. The MPE
    // switch below is applied whether or not the scale was accepted.
    if (juce::String error; !doorOf(*created).setTuning(tuning.scale, tuning.keyboardMap, error))
        doorOf(*created).setEqualTemperament();
    doorOf(*created).setMpe(tuning.mpe, tuning.bendRange);

    // The player lets go of the old processor before the assignment destroys it; otherwise the
    // audio callback could run on a deleted object. The new one is handed over last, with its
    // sound, zoom and tuning already set.
    player->setProcessor(nullptr);
    processor = std::move(created);
    player->setProcessor(processor.get());
}

// Joins the parts that apply: "tuning: " with its name, "MPE", or both with a comma between. In
// equal temperament without MPE the result is empty. A scale or a keyboard map alone is enough to
// count as a tuning.
juce::String ZimlaStandAloneApplication::titleDetail()
{
    if (processor == nullptr)
        return {};
    SoundController sound = doorOf(*processor);
    juce::StringArray parts;
    if (sound.scaleText().isNotEmpty() || sound.keyboardMapText().isNotEmpty())
        parts.add("tuning: " + sound.tuningName());
    if (sound.mpe())
        parts.add("MPE");
    return parts.joinIntoString(", ");
}

void ZimlaStandAloneApplication::createMainWindow()
{
    // The window stays in a local pointer until it is complete, so mainWindow is null for other
    // methods, such as quitNeedsAnAnswerFirst(), until the last line.
    auto window = std::make_unique<ZimlaMainWindow>(getApplicationName(), *this, *processor);
    auto* content = new MainComponentWithKeyboard(*processor, *player);
    // The window takes ownership of the content and, through the true, sizes itself to it. The
    // centring below relies on that size.
    window->setContentOwned(content, true);
    window->setWindowIcon(ZimlaIcon::draw(64));
    window->setAuxiliaryLook(std::make_unique<AuxWindowLook>());
    window->centreWithSize(window->getWidth(), window->getHeight());
    window->setVisible(true);
    window->setMenuBar(window.get());
    content->fitToEditor();          // the menu bar took its height from the content: the window grows
    content->giveKeysToKeyboard(20); // a key pressed first plays a note

    // The arguments ask for no audio inputs and one output channel, show the MIDI inputs but no
    // MIDI output, list channels as stereo pairs and leave the advanced options in view.
    auto* selector =
        new juce::AudioDeviceSelectorComponent(*deviceManager, 0, 0, 1, 1, true, false, true, false);
    // With false the window does not follow the selector's size, so the next line sets one. The
    // MIDI filter window does follow its content.
    window->audioSettingsWindow->setContentOwned(selector, false);
    window->audioSettingsWindow->setSize(500, 450);
    window->midiInFilterWindow->setContentOwned(new MidiInFilterComponent(*processor), true);

    mainWindow = std::move(window);
}

// Both keepUnsavedWork(), which writes the file, and createLydProcessor(), which reads and deletes
// it, take the path from here, so the two always agree on it.
juce::File ZimlaStandAloneApplication::recoveryFile() const
{
    return settings()->getFile().getSiblingFile("Unsaved sound.zmv");
}

void ZimlaStandAloneApplication::keepUnsavedWork()
{
    // A session manager ends its programs with SIGTERM: what the session keeps is what it
    // saved, so nothing is kept beside it.
    if (sessionManager != nullptr)
        return;
    // The tests run from left to right, so doorOf() is reached only when there is a processor.
    if (processor == nullptr || appProperties == nullptr || !doorOf(*processor).isModified())
        return;
    // The folder may not exist yet, and the file could not be created without it.
    recoveryFile().getParentDirectory().createDirectory();
    SoundController::writeSoundFile(doorOf(*processor).snapshot(true, true), recoveryFile());
}

// True means that the quit has to wait. The question is asynchronous: this method returns before
// the user answers, and the callback calls quitApplication() later if the answer allows it.
bool ZimlaStandAloneApplication::quitNeedsAnAnswerFirst()
{
    if (sessionManager != nullptr)
        return false; // the session manager saves, or not
    if (quitQuestion != nullptr)
    {
        // A second request to quit brings the open question forward instead of stacking another on
        // it.
        quitQuestion->toFront(true);
        return true;
    }
    if (processor == nullptr || mainWindow == nullptr || !doorOf(*processor).isModified())
        return false;

    enum Answer
    {
        // Zero is also what JUCE reports for a modal window dismissed without a button, so such an
        // end counts as Cancel and the program goes on.
        cancel = 0,
        save = 1,
        discard = 2
    };
    // A sound named Bass gives: Save changes to "Bass"? A nameless one gives: Save changes to the
    // sound?
    const auto name = doorOf(*processor).identity().name;
    auto* question = new juce::AlertWindow(
        getApplicationName(),
        "Save changes to " + (name.isNotEmpty() ? "\"" + name + "\"" : juce::String("the sound")) + "?",
        juce::MessageBoxIconType::QuestionIcon, mainWindow.get());
    question->addButton("Save", save, juce::KeyPress(juce::KeyPress::returnKey));
    question->addButton("Discard", discard);
    question->addButton("Cancel", cancel, juce::KeyPress(juce::KeyPress::escapeKey));
    quitQuestion = question;
    // The last argument makes JUCE delete the window once it is dismissed, which is why nothing
    // here deletes it. The SafePointer in quitQuestion then turns null by itself, and a later quit
    // can ask again.
    question->enterModalState(true,
                              juce::ModalCallbackFunction::create(
                                  [this](int answer)
                                  {
                                      if (answer == discard)
                                          quitApplication();
                                      else if (answer == save && saveBeforeQuitting())
                                          quitApplication();
                                  }),
                              true);
    return true;
}

// Presses the editor's own save button in code and then judges by the modified flag, not by the
// click. If the click only opens the naming of a new preset, the sound is still modified, the
// result is false and the program stays open. The processor must exist.
bool ZimlaStandAloneApplication::saveBeforeQuitting()
{
    // Without an open editor there is no button to press, so nothing is saved and the quit does
    // not go on.
    auto* editor = dynamic_cast<ZimlaAudioProcessorEditor*>(processor->getActiveEditor());
    if (editor == nullptr)
        return false;
    // A user preset is saved where it is; any other sound needs a name first, and the user
    // quits again once it is saved.
    if (editor->saveButton.isVisible() && editor->saveButton.isEnabled())
        editor->buttonClicked(&editor->saveButton);
    else
        editor->buttonClicked(&editor->saveAsButton);
    return !doorOf(*processor).isModified();
}

void ZimlaStandAloneApplication::shutdown()
{
    // The SafePointer is null when no question is open, and deleting null does nothing.
    delete quitQuestion.getComponent(); // a termination while the question was open
    if (processor != nullptr && appProperties != nullptr)
    {
        // The editor goes with the main window; the processor must not reach it meanwhile.
        const juce::ScopedLock callbackLock(processor->getCallbackLock());
        // Makes the processor forget its active editor while the callback lock keeps audio
        // processing out.
        if (auto* editor = processor->getActiveEditor())
            processor->editorBeingDeleted(editor);
    }
    // The base class shuts down while the processor still exists, because the window and the
    // player refer to it. Only then may it be destroyed.
    LydStandAloneApplication::shutdown();
    processor.reset();
}

void ZimlaStandAloneApplication::writeSettings()
{
    LydStandAloneApplication::writeSettings();
    if (processor == nullptr)
        return;
    SoundController sound = doorOf(*processor);
    // The name is stored, not the index, so the next start finds the sound through
    // findStartPreset() even if its position has changed.
    settings()->setValue(programRef, sound.identity().name);
    // Zero means that no zoom was chosen and is not written, so following the desktop's scale does
    // not become a stored choice. A zoom of 149.6 is stored as 150.
    if (const int zoom = juce::roundToInt(sound.editorZoom()); zoom > 0)
        settings()->setValue(zoomRef, zoom);
    LydSettings::writeTuning(*settings(),
                             {sound.scaleText(), sound.keyboardMapText(), sound.mpe(), sound.mpeBendRange()});
}

// Writes the sound first and then the base class's part; if either fails, the result is false and
// sessionSound keeps its old value.
bool ZimlaStandAloneApplication::saveSession(juce::String& message)
{
    if (processor == nullptr)
        return false;
    const auto sound = doorOf(*processor).snapshot(true, true);
    if (!SoundController::writeSoundFile(sound, sessionSoundFile()))
    {
        message = "Cannot write " + sessionSoundFile().getFullPathName();
        return false;
    }
    if (!LydStandAloneApplication::saveSession(message))
        return false;
    // Taken over only after both writes succeeded, so that after a failed save sessionIsDirty()
    // still compares with the last good state. It is the very block that was written, not a second
    // snapshot.
    sessionSound = sound;
    return true;
}

void ZimlaStandAloneApplication::openSessionState()
{
    if (processor == nullptr)
        return;
    SoundController sound = doorOf(*processor);
    // A new session starts with the sound the settings name (none yet: the start sound).
    if (juce::MemoryBlock saved;
        SoundController::readSoundFile(sessionSoundFile(), saved) && SoundController::holdsSound(saved))
    {
        // The block was checked before this point, so an unreadable or foreign file leaves the
        // current sound alone. The editor is told afterwards, because the restore goes to the
        // processor and not through it.
        sound.restore(saved);
        sound.setModified(false);
        if (auto* editor = dynamic_cast<ZimlaAudioProcessorEditor*>(processor->getActiveEditor()))
            editor->showSoundFromHost();
    }
    // Taken even when there was no file to read, so that a new session starts out unchanged. A
    // fresh snapshot, not the block from the file, is what later snapshots can be compared with
    // byte for byte.
    sessionSound = sound.snapshot(true, true);
}

// Compares content and ignores the modified flag: an edit turned back to the same bytes counts as
// no change. The snapshot arguments must match those in saveSession() and openSessionState(), or
// equal sounds could compare as different.
bool ZimlaStandAloneApplication::sessionIsDirty()
{
    return processor != nullptr && doorOf(*processor).snapshot(true, true) != sessionSound;
}

//==============================================================================

ZimlaStandAloneApplication::ZimlaMainWindow::ZimlaMainWindow(const juce::String& title,
                                                             ZimlaStandAloneApplication& app,
                                                             juce::AudioProcessor& sound)
    : MainWindow(title, app), document(std::make_unique<ZmvFile>(sound)), sound(sound)
{
}

// Defined here because the header only declares ZmvFile, and unique_ptr needs the complete type to
// delete it.
ZimlaStandAloneApplication::ZimlaMainWindow::~ZimlaMainWindow() = default;

void ZimlaStandAloneApplication::ZimlaMainWindow::addSpecificsItems(juce::PopupMenu& menu)
{
    menu.addItem(menuLoadSettings, "Load Synth's Settings...", true);
    menu.addItem(menuSaveSettings, "Save Synth's Current Settings...", true);
    auto* editor = dynamic_cast<ZimlaAudioProcessorEditor*>(sound.getActiveEditor());
    juce::PopupMenu::Item scope("Scope");
    scope.itemID = menuScope;
    // Without an editor there is no switch to work, so the item is greyed out and has no tick.
    scope.isEnabled = editor != nullptr;
    scope.isTicked = editor != nullptr && editor->scopeToggle.getToggleState();
    scope.shortcutKeyDescription =
        juce::KeyPress(ZimlaAudioProcessorEditor::scopeShortcutKey, juce::ModifierKeys::commandModifier, 0)
            .getTextDescriptionWithIcons();
    menu.addItem(scope);

    SoundController door = doorOf(sound);
    const bool equal = door.scaleText().isEmpty() && door.keyboardMapText().isEmpty();
    juce::PopupMenu tuning;
    // This row is disabled and only tells the current tuning.
    tuning.addItem(menuTuningName, "Playing in " + door.tuningName(), false);
    tuning.addSeparator();
    tuning.addItem(menuLoadScale, "Load Scale (.scl)...");
    tuning.addItem(menuLoadKeyboardMap, "Load Keyboard Map (.kbm)...");
    tuning.addItem(menuEqualTemperament, "Back to Equal Temperament", !equal);
    tuning.addSeparator();
    tuning.addItem(menuMpe, "MPE (notes on channels 2-16)", true, door.mpe());
    menu.addSubMenu("Tuning...", tuning);
    juce::PopupMenu zoom;
    // Command items take their text and keys from getCommandInfo(), and choosing one leads to
    // perform(), not to menuItemSelected().
    for (const auto command : {commandZoomIn, commandZoomOut, commandZoomReset})
        zoom.addCommandItem(&application, command);
    menu.addSubMenu("Zoom", zoom);
}

bool ZimlaStandAloneApplication::ZimlaMainWindow::loadTuningFile(const juce::File& file, bool keyboardMap)
{
    SoundController door = doorOf(sound);
    juce::String error;
    // A missing file reads as empty text; the check below reports it as unreadable before the text
    // can reach a parser.
    const juce::String text = file.loadFileAsString();
    bool loaded = false;
    if (!file.existsAsFile())
        error = "Cannot read " + file.getFullPathName();
    else
        loaded = keyboardMap ? door.loadKeyboardMap(text, error) : door.loadScale(text, error);
    if (!loaded)
    {
        // The message is kept as well as shown, in the form "name.scl: reason".
        tuningRefusal = file.getFileName() + ": " + error;
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Tuning refused",
                                               tuningRefusal, "OK", this);
    }
    setName(application.windowTitle());
    return loaded;
}

void ZimlaStandAloneApplication::ZimlaMainWindow::chooseTuningFile(bool keyboardMap)
{
    // The chooser is a member because launchAsync() returns at once, and destroying the chooser
    // would close its dialog.
    tuningChooser = std::make_unique<juce::FileChooser>(keyboardMap ? "Load a Keyboard Map" : "Load a Scale",
                                                        juce::File(), keyboardMap ? "*.kbm" : "*.scl");
    tuningChooser->launchAsync(juce::FileBrowserComponent::openMode |
                                   juce::FileBrowserComponent::canSelectFiles,
                               [this, keyboardMap](const juce::FileChooser& chooser)
                               {
                                   // A cancelled dialog gives an empty File, and the tuning is
                                   // left alone.
                                   if (const auto file = chooser.getResult(); file != juce::File())
                                       loadTuningFile(file, keyboardMap);
                               });
}

void ZimlaStandAloneApplication::ZimlaMainWindow::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    // The base class's commands come first, and the zoom commands are added to them; a command
    // missing from this list would not be registered for this window.
    MainWindow::getAllCommands(commands);
    commands.addArray({commandZoomIn, commandZoomOut, commandZoomReset});
}

void ZimlaStandAloneApplication::ZimlaMainWindow::getCommandInfo(juce::CommandID commandID,
                                                                 juce::ApplicationCommandInfo& result)
{
    const auto ctrl = juce::ModifierKeys::commandModifier;
    switch (commandID)
    {
        case commandZoomIn:
            result.setInfo("Zoom In", "Draws the synth larger", "view", 0);
            // Plus is a shifted key on most layouts: the key under it works too.
            result.addDefaultKeypress('+', ctrl);
            result.addDefaultKeypress('=', ctrl);
            break;
        case commandZoomOut:
            result.setInfo("Zoom Out", "Draws the synth smaller", "view", 0);
            result.addDefaultKeypress('-', ctrl);
            break;
        case commandZoomReset:
            result.setInfo("Actual Size", "Draws the synth at 100 %", "view", 0);
            result.addDefaultKeypress('0', ctrl);
            break;
        default:
            MainWindow::getCommandInfo(commandID, result);
    }
}

bool ZimlaStandAloneApplication::ZimlaMainWindow::perform(const InvocationInfo& info)
{
    // The editor is looked up for each command, since it can come and go. Without one the zoom
    // commands return false, which tells JUCE they were not performed.
    auto* editor = dynamic_cast<ZimlaAudioProcessorEditor*>(sound.getActiveEditor());
    switch (info.commandID)
    {
        case commandZoomIn:
            if (editor != nullptr)
                editor->zoomIn();
            return editor != nullptr;
        case commandZoomOut:
            if (editor != nullptr)
                editor->zoomOut();
            return editor != nullptr;
        case commandZoomReset:
            if (editor != nullptr)
                editor->resetZoom();
            return editor != nullptr;
        default:
            return MainWindow::perform(info);
    }
}

void ZimlaStandAloneApplication::ZimlaMainWindow::menuItemSelected(int menuItemID, int topLevelMenuIndex)
{
    // Both document calls return before a file is chosen. The true makes the load report a
    // failure, with the text loadDocument() returns, and makes the save ask before it overwrites a
    // file.
    if (menuItemID == menuLoadSettings)
        document->loadFromUserSpecifiedFileAsync(true, nullptr);
    else if (menuItemID == menuSaveSettings)
        document->saveAsInteractiveAsync(true, nullptr);
    else if (menuItemID == menuScope)
    {
        // The synchronous notification runs the switch's listeners at once, as a click on it
        // would.
        if (auto* editor = dynamic_cast<ZimlaAudioProcessorEditor*>(sound.getActiveEditor()))
            editor->scopeToggle.setToggleState(!editor->scopeToggle.getToggleState(),
                                               juce::sendNotificationSync);
    }
    else if (menuItemID == menuLoadScale || menuItemID == menuLoadKeyboardMap)
        chooseTuningFile(menuItemID == menuLoadKeyboardMap);
    else if (menuItemID == menuEqualTemperament || menuItemID == menuMpe)
    {
        // Switching MPE passes the current bend range back in, so it survives being turned off and
        // on. Either choice can change titleDetail(), hence the new title below.
        SoundController door = doorOf(sound);
        if (menuItemID == menuEqualTemperament)
            door.setEqualTemperament();
        else
            door.setMpe(!door.mpe(), door.mpeBendRange());
        setName(application.windowTitle());
    }
    else
        MainWindow::menuItemSelected(menuItemID, topLevelMenuIndex);
}
