// The store's stats and achievements of the current user: received once
// per start, changed by the built-ins, and stored at most once per step
// (the deferred store of Steam_Tick).
#pragma once

// Whether the user's stats have arrived (setters and getters wait for it).
bool Steam_UserStats_Received();
// Asks for a store at the end of the step's callbacks.
void Steam_UserStats_RequestStore();
