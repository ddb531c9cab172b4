// The synthesizer's application: processor and start sound, main window, what is saved at quit.
#include "shell/ZimlaStandAloneApplication.h"

#include "engine/SoundController.h"
#include "shell/MainComponentWithKeyboard.h"
#include "shell/MidiInFilterComponent.h"
#include "shell/PluginEntry.h"
#include "shell/ZimlaIcon.h"
#include "shell/ZmvFile.h"

ZimlaStandAloneApplication::ZimlaStandAloneApplication() = default;

ZimlaStandAloneApplication::~ZimlaStandAloneApplication()
{
    // The player and the window hold the processor: they go first, whatever shutdown did.
    releaseInOrder();
    processor.reset();
}

std::optional<PresetAddress> ZimlaStandAloneApplication::findStartPreset(const juce::String& wanted)
{
    for (const bool factory : {true, false})
        for (int index = 0;; ++index)
        {
            juce::String name;
            int category = 0;
            if (!SoundController::presetNameAndCategory({factory, index}, name, category))
            {
                if (!factory && SoundController::userPresetFileExists(index))
                    continue; // a damaged file: the presets after it are still there
                break;
            }
            if (name == wanted && category < deletedPresetCategory)
                return PresetAddress{factory, index};
        }
    return std::nullopt;
}

void ZimlaStandAloneApplication::createLydProcessor()
{
    juce::String wanted = settings()->getValue(programRef);
    if (wanted.isEmpty())
        wanted = firstRunPreset;

    // The same processor, with its editor, that the plug-in formats create.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    std::unique_ptr<juce::AudioProcessor> created(createZimlaProcessorWithEditor());
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);

    // A sound that exists nowhere any more loads nothing: the constructed defaults play.
    if (const auto address = findStartPreset(wanted))
        SoundController(*created).loadPreset(*address);

    player->setProcessor(nullptr);
    processor = std::move(created);
    player->setProcessor(processor.get());
}

void ZimlaStandAloneApplication::createMainWindow()
{
    auto window = std::make_unique<ZimlaMainWindow>(getApplicationName(), *this, *processor);
    window->setContentOwned(new MainComponentWithKeyboard(*processor, *player), true);
    window->setIcon(ZimlaIcon::draw(64));
    window->centreWithSize(window->getWidth(), window->getHeight());
    window->setVisible(true);
    window->setMenuBar(window.get());

    auto* selector =
        new juce::AudioDeviceSelectorComponent(*deviceManager, 0, 0, 1, 1, true, false, true, false);
    window->audioSettingsWindow->setContentOwned(selector, false);
    window->audioSettingsWindow->setSize(500, 450);
    window->midiInFilterWindow->setContentOwned(new MidiInFilterComponent(*processor), true);

    mainWindow = std::move(window);
}

void ZimlaStandAloneApplication::shutdown()
{
    if (processor != nullptr && appProperties != nullptr)
    {
        settings()->setValue(programRef, SoundController(*processor).identity().name);
        // The editor goes with the main window; the processor must not reach it meanwhile.
        const juce::ScopedLock callbackLock(processor->getCallbackLock());
        if (auto* editor = processor->getActiveEditor())
            processor->editorBeingDeleted(editor);
    }
    LydStandAloneApplication::shutdown();
    processor.reset();
}

//==============================================================================

ZimlaStandAloneApplication::ZimlaMainWindow::ZimlaMainWindow(const juce::String& title,
                                                             ZimlaStandAloneApplication& app,
                                                             juce::AudioProcessor& sound)
    : MainWindow(title, app), document(std::make_unique<ZmvFile>(sound))
{
}

ZimlaStandAloneApplication::ZimlaMainWindow::~ZimlaMainWindow() = default;

void ZimlaStandAloneApplication::ZimlaMainWindow::addSpecificsItems(juce::PopupMenu& menu)
{
    menu.addItem(menuLoadSettings, "Load Synth's Settings...", true);
    menu.addItem(menuSaveSettings, "Save Synth's Current Settings...", true);
}

void ZimlaStandAloneApplication::ZimlaMainWindow::menuItemSelected(int menuItemID, int topLevelMenuIndex)
{
    if (menuItemID == menuLoadSettings)
        document->loadFromUserSpecifiedFileAsync(true, nullptr);
    else if (menuItemID == menuSaveSettings)
        document->saveAsInteractiveAsync(true, nullptr);
    else
        MainWindow::menuItemSelected(menuItemID, topLevelMenuIndex);
}
