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
    /** Reads the block into the sound, refreshes the editor and enables its "SAVE"; fails
        with "loading failed", the sound unchanged, when the file cannot be read whole. */
    juce::Result loadDocument(const juce::File& file) override;
    /** Replaces the file through a temporary one: on "saving failed" the old file is intact. */
    juce::Result saveDocument(const juce::File& file) override;
    /** No memory of the last document. */
    juce::File getLastDocumentOpened() override { return {}; }
    void setLastDocumentOpened(const juce::File&) override {}

private:
    juce::AudioProcessor& processor;
};
