// The ready-made actions of the visual editor (action_*), thin layers over
// the game commands, the instance variables and the dialogs. Many honour
// the relative flag that action_set_relative sets: positions are then
// added to the calling instance's and values to the current ones. The flag
// lives for the whole process.
#pragma once

void ActionFunctions_Register();
