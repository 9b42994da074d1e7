// Ending the running game (see GameEnd.h).
//
// The game-end code list joins this once the data file's code lists exist,
// run once unless the game is already ending; until then ending the game is
// the room-change request alone, which repeats harmlessly.
#include "vm/GameEnd.h"

#include "vm/RoomState.h"
#include "vm/RunnerState.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

void EndGame(int argCount, const ScriptValue* args)
{
    if (argCount >= 1 && args != nullptr)
        ExitCode = ValueToInt32(&args[0]);
    NewRoom = ROOM_END_GAME;
}
