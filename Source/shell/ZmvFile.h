// A sound as a document: any file holding the sound's preset block, loaded and saved from the
// main window's menu. A document carries the formulas, patterns, settings, sliders and curves,
// not the preset's name, category or volume, so loading one keeps those of the current sound.
#pragma once

#include "shell/ZimlaStandAloneApplication.h"

class ZimlaStandAloneApplication::ZimlaMainWindow::ZmvFile : public juce::FileBasedDocument
{
public:
    explicit ZmvFile(juce::AudioProcessor& processor);

    juce::String getDocumentTitle() override { return "Settings"; }
    /** Reads the block into the sound as one undo step of the editor, refreshes the editor
        and enables its "SAVE" where there is a preset to save into. Fails, the sound unchanged,
        with "loading failed" when the file cannot be read whole, and with "This file holds no
        Zimla sound" when it holds no formula the sound could read. */
    juce::Result loadDocument(const juce::File& file) override;
    /** Replaces the file through a temporary one: on "saving failed" the old file is intact. */
    juce::Result saveDocument(const juce::File& file) override;
    /** No memory of the last document: "Settings.zmv" in the documents folder, where both
        dialogs start. */
    juce::File getLastDocumentOpened() override;
    void setLastDocumentOpened(const juce::File&) override {}
    /** JUCE's proposal, moved into the documents folder when its own folder does not exist. */
    juce::File getSuggestedSaveAsFile(const juce::File& proposed) override;
    /** The user's documents folder, or the home folder when there is none. */
    static juce::File documentFolder();

private:
    juce::AudioProcessor& processor;
};
