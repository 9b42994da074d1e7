// The background block of the resource built-ins: queries, backgrounds made
// from files, colours, gradients, the screen and surfaces, copies, PNG
// saves, and moving their textures in and out of video memory.
#pragma once

class CInstance;
struct ScriptValue;

// background_get_name, also the layer group's tileset_get_name.
void F_BackgroundGetName(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);

// Registers the twenty-six background rows in table order.
void BackgroundFunctions_Register();
