// The platform's part of the built-in variables: the game timer, the save
// and program paths, the temporary folder, the application surface and the
// back buffer's size, handed to the global variables at start-up.
#pragma once

void Runner_InstallVariableSources();
