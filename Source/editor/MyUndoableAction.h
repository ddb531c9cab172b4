// One undo step of the editor: the whole sound as a preset block before and after an edit.
// Undo puts the block before back into the engine, redo the block after.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

class SoundController;

class MyUndoableAction : public juce::UndoableAction
{
public:
    /** Opens a step: takes the sound as it is now, without the preset's name, category,
        factory flag and the volume, which undo and redo leave as they are. A null sound makes
        a step that restores nothing. Message thread. */
    explicit MyUndoableAction(SoundController* sound);

    /** Completes the step with the sound as it is now. Message thread. */
    void takeStateAfter();

    /** The first call does nothing (the edit is already in the engine); later calls redo. */
    bool perform() override;
    bool undo() override;

    bool firstPerform = true;
    SoundController* targetSound;
    juce::MemoryBlock stateBefore;
    juce::MemoryBlock stateAfter;
};

/** Where the editor's controls open and record their steps: the editor's history. A gesture
    opens a step before it changes the sound and records it when it ends. Message thread. */
class UndoStepHost
{
public:
    virtual ~UndoStepHost() = default;
    /** A step holding the sound as it is now, before the gesture changes it. */
    virtual std::unique_ptr<MyUndoableAction> openUndoStep() = 0;
    /** Records a step opened earlier, with the sound as it is now as its after-state. */
    virtual void PerformUndoableActionWithAfterStateHere(std::unique_ptr<MyUndoableAction> step) = 0;
};
