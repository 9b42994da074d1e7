// The global built-in variables that do not read the running room: the
// script's arguments, constant-like values, room switching, the run state
// (score, lives, health, their display and captions, the cursor sprite),
// game identity and directories, input, time, the event being run, the last
// error, and the renderer and platform values.
//
// Values that layers above this one hold (the game timer, the save and
// program paths, input) come through the instances layer's services
// (InstanceServices.h); an empty slot reads as its start value (0, the empty
// text) and ignores writes.
#pragma once

#include <cstdint>

#include "instance/VariableConversions.h"

// The action library's relative flag (argument_relative).
extern bool ArgumentRelative;
// Set by any write of show_score.
extern bool ScoreDisplaySet;
// The font glyph cache's texture page size.
extern int32_t FontTexturePageSize;

// The working directory: the game file's path up to and including its last
// '/' (or, without one, its last '\'). Set once per process run; later calls
// do nothing while it is set. Writes the three console lines that show it.
void InitWorkingDirectory(const char* gameFilePath);
const char* WorkingDirectory();
void FreeWorkingDirectory();

// Arguments.
VAR_GETTER(ArgumentRelative);
VAR_GETTER(Argument);
VAR_SETTER(Argument);
// argument0 ... argument15: the getter and setter of argument n.
extern const VarGetterSetter ArgumentNRoutines[16];
VAR_GETTER(ArgumentCount);
// Constant-like values.
VAR_GETTER(DebugMode);
VAR_GETTER(PointerInvalid);
VAR_GETTER(PointerNull);
VAR_GETTER(Undefined);
VAR_GETTER(SecureMode);
// Room switching.
VAR_GETTER(Room);
VAR_SETTER(Room);
VAR_GETTER(RoomFirst);
VAR_GETTER(RoomLast);
VAR_GETTER(TransitionKind);
VAR_SETTER(TransitionKind);
VAR_GETTER(TransitionSteps);
VAR_SETTER(TransitionSteps);
// Run state.
VAR_GETTER(Score);
VAR_SETTER(Score);
VAR_GETTER(Lives);
VAR_SETTER(Lives);
VAR_GETTER(Health);
VAR_SETTER(Health);
VAR_GETTER(CursorSprite);
VAR_SETTER(CursorSprite);
VAR_GETTER(ShowScore);
VAR_SETTER(ShowScore);
VAR_GETTER(ShowLives);
VAR_SETTER(ShowLives);
VAR_GETTER(ShowHealth);
VAR_SETTER(ShowHealth);
VAR_GETTER(CaptionScore);
VAR_SETTER(CaptionScore);
VAR_GETTER(CaptionLives);
VAR_SETTER(CaptionLives);
VAR_GETTER(CaptionHealth);
VAR_SETTER(CaptionHealth);
// Identity and directories.
VAR_GETTER(GameId);
VAR_GETTER(GameGuid);
VAR_GETTER(GameDisplayName);
VAR_GETTER(GameProjectName);
VAR_GETTER(GameSaveId);
VAR_GETTER(WorkingDirectory);
VAR_GETTER(TempDirectory);
VAR_GETTER(ProgramDirectory);
// Input.
VAR_GETTER(MouseX);
VAR_GETTER(MouseY);
VAR_GETTER(MouseButton);
VAR_SETTER(MouseButton);
VAR_GETTER(MouseLastButton);
VAR_SETTER(MouseLastButton);
VAR_GETTER(KeyboardKey);
VAR_SETTER(KeyboardKey);
VAR_GETTER(KeyboardLastKey);
VAR_SETTER(KeyboardLastKey);
VAR_GETTER(KeyboardLastChar);
VAR_SETTER(KeyboardLastChar);
VAR_GETTER(KeyboardString);
VAR_SETTER(KeyboardString);
// Time.
VAR_GETTER(Fps);
VAR_GETTER(CurrentTime);
VAR_GETTER(CurrentYear);
VAR_GETTER(CurrentMonth);
VAR_GETTER(CurrentDay);
VAR_GETTER(CurrentWeekday);
VAR_GETTER(CurrentHour);
VAR_GETTER(CurrentMinute);
VAR_GETTER(CurrentSecond);
// The event being run.
VAR_GETTER(EventType);
VAR_GETTER(EventNumber);
VAR_GETTER(EventObject);
VAR_GETTER(EventAction);
// Errors.
VAR_GETTER(ErrorOccurred);
VAR_SETTER(ErrorOccurred);
VAR_GETTER(ErrorLast);
VAR_SETTER(ErrorLast);
// Renderer and platform values.
VAR_GETTER(ApplicationSurface);
VAR_GETTER(FontTexturePageSize);
VAR_SETTER(FontTexturePageSize);
VAR_GETTER(OsType);
VAR_GETTER(OsDevice);
VAR_GETTER(OsVersion);
VAR_GETTER(OsBrowser);
VAR_GETTER(BrowserWidth);
VAR_GETTER(BrowserHeight);
