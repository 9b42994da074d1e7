// The resource group of built-ins: one registrar for every block (sprites,
// backgrounds, textures, sounds, fonts, scripts, paths, time lines, objects,
// rooms and the asset queries), whose order fixes the group's function ids.
#pragma once

// Registers the group in its table order; the version-1 and version-2 rows
// follow the game header read before it.
void Function_Resource_Init();
