// Every asset's name and index, for the script object runtime's resource
// object.
#pragma once

#include "js/JSStartup.h"

// Visits the existing assets kind by kind: objects, sprites, legacy sounds,
// the audio engine's sounds, backgrounds, paths, fonts, time lines, scripts,
// rooms and shaders, each in index order.
void ResourceNames_Walk(JSAssetSink sink, void* context);
