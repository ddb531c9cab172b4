// Loading and saving a sound as a document of any name.
#include "shell/ZmvFile.h"

#include "editor/ZimlaAudioProcessorEditor.h"
#include "engine/SoundController.h"

ZimlaStandAloneApplication::ZimlaMainWindow::ZmvFile::ZmvFile(juce::AudioProcessor& p)
    : juce::FileBasedDocument("zmv", "*.zmv", "Load synth's settings...", "Save synth's current settings"),
      processor(p)
{
}

juce::Result ZimlaStandAloneApplication::ZimlaMainWindow::ZmvFile::loadDocument(const juce::File& file)
{
    juce::MemoryBlock block;
    if (!SoundController::readSoundFile(file, block))
        return juce::Result::fail("loading failed");
    SoundController(processor).restore(block);
    if (auto* editor = dynamic_cast<ZimlaAudioProcessorEditor*>(processor.getActiveEditor()))
    {
        editor->sendProcessorParamsToEditor();
        editor->saveButton.setEnabled(true);
    }
    return juce::Result::ok();
}

juce::Result ZimlaStandAloneApplication::ZimlaMainWindow::ZmvFile::saveDocument(const juce::File& file)
{
    const juce::MemoryBlock block = SoundController(processor).snapshot(false, false);
    if (!SoundController::writeSoundFile(block, file))
        return juce::Result::fail("saving failed");
    return juce::Result::ok();
}
