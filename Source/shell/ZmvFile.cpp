// Loading and saving a sound as a document of any name.
#include "shell/ZmvFile.h"

#include "editor/ZimlaAudioProcessorEditor.h"
#include "plugin/EngineAccess.h"

ZimlaStandAloneApplication::ZimlaMainWindow::ZmvFile::ZmvFile(juce::AudioProcessor& p)
    : juce::FileBasedDocument("zmv", "*.zmv", "Load synth's settings...", "Save synth's current settings"),
      processor(p)
{
}

juce::File ZimlaStandAloneApplication::ZimlaMainWindow::ZmvFile::documentFolder()
{
    // A user without a documents folder gets the home folder: the dialog must never open on a
    // folder that does not exist, where the save can only fail.
    const auto documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents
                                   : juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

juce::File ZimlaStandAloneApplication::ZimlaMainWindow::ZmvFile::getLastDocumentOpened()
{
    // Nothing is remembered: this is only where both dialogs start, the same place for both
    // (JUCE would open the load dialog in the process's working folder).
    return documentFolder().getChildFile(getDocumentTitle()).withFileExtension("zmv");
}

juce::File
ZimlaStandAloneApplication::ZimlaMainWindow::ZmvFile::getSuggestedSaveAsFile(const juce::File& proposed)
{
    const auto file = proposed.getParentDirectory().isDirectory()
                          ? proposed
                          : documentFolder().getChildFile(proposed.getFileName());
    return juce::FileBasedDocument::getSuggestedSaveAsFile(file);
}

juce::Result ZimlaStandAloneApplication::ZimlaMainWindow::ZmvFile::loadDocument(const juce::File& file)
{
    juce::MemoryBlock block;
    if (!SoundController::readSoundFile(file, block))
        return juce::Result::fail("loading failed");
    // Reading a block that holds no formula would silence the sound without a word: refused,
    // the sound left as it is.
    if (!SoundController::holdsSound(block))
        return juce::Result::fail("This file holds no Zimla sound");
    auto* editor = dynamic_cast<ZimlaAudioProcessorEditor*>(processor.getActiveEditor());
    auto step = editor != nullptr ? editor->beginDocumentLoad() : nullptr;
    doorOf(processor).restore(block);
    if (editor != nullptr)
        editor->endDocumentLoad(std::move(step));
    return juce::Result::ok();
}

juce::Result ZimlaStandAloneApplication::ZimlaMainWindow::ZmvFile::saveDocument(const juce::File& file)
{
    const juce::MemoryBlock block = doorOf(processor).snapshot(false, false);
    if (!SoundController::writeSoundFile(block, file))
        return juce::Result::fail("saving failed");
    return juce::Result::ok();
}
