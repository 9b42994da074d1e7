// The running room pointer (see CurrentRoom.h).
#include "instance/CurrentRoom.h"

CRoom* Run_Room = nullptr;
