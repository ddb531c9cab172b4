// The undo step: two preset blocks and the engine they go back into.
#include "editor/MyUndoableAction.h"

#include "engine/SoundController.h"

MyUndoableAction::MyUndoableAction(SoundController* sound) : targetSound(sound)
{
    if (targetSound != nullptr)
        stateBefore = targetSound->snapshot(true, true);
}

void MyUndoableAction::takeStateAfter()
{
    if (targetSound != nullptr)
        stateAfter = targetSound->snapshot(true, true);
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
