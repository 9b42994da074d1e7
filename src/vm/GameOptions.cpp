// The game's options (see GameOptions.h).
#include "vm/GameOptions.h"

GameOptionValues GameOptions;
