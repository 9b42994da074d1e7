// The sound block of the resource built-ins: queries and changes of the
// legacy sound assets, answered by the audio engine for existence and names
// when the game's sounds play through it (the new-audio option).
#pragma once

// Registers the eleven sound rows in table order.
void SoundFunctions_Register();
