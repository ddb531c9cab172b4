// The undo step: two preset blocks and the engine they go back into.
#include "editor/MyUndoableAction.h"

#include "plugin/EngineAccess.h"

// The blocks carry neither the preset's identity nor the volume, and the reader leaves what a
// block does not carry as it is: undo and redo change the sound, never which preset it is
// saved as (a save-as and then an undo must not turn the sound back into the factory preset it
// came from), nor how loud it plays.
MyUndoableAction::MyUndoableAction(SoundController* sound) : targetSound(sound)
{
    if (targetSound != nullptr)
        stateBefore = targetSound->snapshot(false, false);
}

void MyUndoableAction::takeStateAfter()
{
    if (targetSound != nullptr)
        stateAfter = targetSound->snapshot(false, false);
}

bool MyUndoableAction::perform()
{
    if (firstPerform)
    {
        firstPerform = false;
        return true;
    }
    if (targetSound != nullptr)
        targetSound->restore(stateAfter, true); // the keys held sound on
    return true;
}

bool MyUndoableAction::undo()
{
    if (targetSound != nullptr)
        targetSound->restore(stateBefore, true);
    return true;
}
