// The resource group's registrar.
#include "room/ResourceFunctions.h"

#include "data/AssetFunctions.h"
#include "data/BackgroundFunctions.h"
#include "data/FontFunctions.h"
#include "data/Header.h"
#include "data/PathFunctions.h"
#include "data/ScriptFunctions.h"
#include "data/SoundFunctions.h"
#include "data/SpriteFunctions.h"
#include "data/TextureFunctions.h"
#include "debug/Console.h"
#include "instance/ObjectFunctions.h"
#include "room/RoomFunctions.h"

// Runs the registrars of the resource blocks one after another, handing the runtime version to the
// four that take it. The game header must already be read, and a block moved or inserted shifts
// those after it.
void Function_Resource_Init()
{
    const bool version2 = g_IsVersion2Runtime;
    SpriteFunctions_Register(version2);
    BackgroundFunctions_Register();
    TextureFunctions_Register(version2);
    SoundFunctions_Register();
    FontFunctions_Register();
    ScriptFunctions_Register();
    PathFunctions_Register();
    // Time lines are registered apart from scripts because paths come between them.
    ScriptFunctions_RegisterTimeLines();
    ObjectFunctions_Register(version2);
    RoomFunctions_Register(version2);
    AssetFunctions_Register();
}
