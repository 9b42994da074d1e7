// The one-step pause signal (see PauseEvent.h).
#include "services/PauseEvent.h"

#include "console/Console.h"

namespace {

// Turns a registered pause into a paused state lasting one tick: registering sets Pending, the
// next tick moves it to Paused, and the tick after clears that unless another pause was registered
// meanwhile.
bool Pending = false;
bool Paused = false;

}  // namespace

void PauseEvent_Register()
{
    Pending = true;
}

void PauseEvent_Tick()
{
    if (Pending) {
        DebugConsole->Output("Pause event has been registered for this frame\n");
        Paused = true;
        Pending = false;
    } else if (Paused) {
        DebugConsole->Output("Pause event has been unregistered\n");
        Paused = false;
    }
}

bool PauseEvent_IsPaused()
{
    return Paused;
}

void PauseEvent_Reset()
{
    Pending = false;
    Paused = false;
}
