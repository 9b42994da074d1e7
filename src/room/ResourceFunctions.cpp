// The resource group's registrar.
#include "room/ResourceFunctions.h"

#include "data/AssetFunctions.h"
#include "data/Header.h"
#include "data/PathFunctions.h"
#include "data/ScriptFunctions.h"
#include "data/TextureFunctions.h"
#include "instance/ObjectFunctions.h"
#include "room/RoomFunctions.h"

void Function_Resource_Init()
{
    const bool version2 = Header.version2;
    Function_Resource_RegisterTextures(version2);
    Function_Resource_RegisterScripts();
    Function_Resource_RegisterPaths();
    Function_Resource_RegisterTimeLines();
    Function_Resource_RegisterObjects(version2);
    Function_Resource_RegisterRooms(version2);
    Function_Resource_RegisterAssets();
}
