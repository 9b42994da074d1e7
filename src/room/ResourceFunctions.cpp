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
#include "instance/ObjectFunctions.h"
#include "room/RoomFunctions.h"

void Function_Resource_Init()
{
    const bool version2 = Header.version2;
    Function_Resource_RegisterSprites(version2);
    Function_Resource_RegisterBackgrounds();
    Function_Resource_RegisterTextures(version2);
    Function_Resource_RegisterSounds();
    Function_Resource_RegisterFonts();
    Function_Resource_RegisterScripts();
    Function_Resource_RegisterPaths();
    Function_Resource_RegisterTimeLines();
    Function_Resource_RegisterObjects(version2);
    Function_Resource_RegisterRooms(version2);
    Function_Resource_RegisterAssets();
}
