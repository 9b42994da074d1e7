// The game's options that the run-time error path reads. The options chunk of
// the data file sets them; a new game data file starts from these defaults.
#pragma once

struct GameOptionValues {
    // Every error shown aborts the game.
    bool AbortOnError = false;
    // Shown errors open the error dialog ("-noerrors" turns it off at start).
    bool ShowErrorDialog = true;
};

extern GameOptionValues GameOptions;
