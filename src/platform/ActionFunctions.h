// The ready-made actions of the visual editor (action_*), thin layers over
// the game commands, the instance variables and the dialogs. Many honour
// the relative flag that action_set_relative sets: positions are then
// added to the calling instance's and values to the current ones. The flag
// lives for the whole process.
//
// The actions come in families: ActionFunctions.cpp (moving, instances,
// rooms, tests, score and the plain drawing), ActionParticles.cpp (the one
// shared particle system and its slots, effects), ActionTimeline.cpp
// (paths and time lines), ActionResources.cpp (sound, replacing resources,
// sleeping, snapshots) and ActionDrawing.cpp (sprites, backgrounds,
// gradients, health and lives). ActionFunctions_Register registers them all,
// in that order.
#pragma once

struct ScriptValue;
class CInstance;

void ActionFunctions_Register();
void ActionParticles_Register();
void ActionTimeline_Register();
void ActionResources_Register();
void ActionDrawing_Register();

// The helpers every family shares.
bool Action_IsRelative();
// The value, added to the current one when relative.
float Action_Rel(float current, float value);
// A point argument pair at index, moved by the instance's position when
// relative.
void Action_RelPoint(const CInstance* self, const ScriptValue* args, int index, float* x, float* y);
// The corner points of arguments 0..3, both moved when relative.
void Action_Corners(const CInstance* self, const ScriptValue* args, float* x1, float* y1, float* x2, float* y2);
