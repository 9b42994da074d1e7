// The two legacy joysticks, numbered 1 and 2 by scripts (2 is the second
// system joystick, every other number the first): their direction and
// button events (mouse event subtypes 16..43) once per step, and the
// joystick_* built-ins of legacy games.
//
// Games without a joystick event never touch the device: whether any
// object has one is checked once, at the first step of the run, and which
// joysticks are present is re-read only at that step and when devices
// change. Positions are 0..65535 per axis with a dead band of 20000..44000.
//
// Main thread only.
#pragma once

struct HostLegacyJoystickApi;

// Null puts the SDL joysticks back.
void Joystick_SetHost(const HostLegacyJoystickApi* host);
// A run's start: the use check and the presence are to be made again.
void Joystick_Reset();

// The step's joystick events (nothing with "-nodirectinput").
void HandleJoystick();
// Re-reads which joysticks are present (when the game uses them).
void Joystick_CheckPresence();
// The numeric-keypad code of the joystick's direction: 97..105, 101 when
// centred or absent.
int Joystick_Direction(int number);

// The joystick_* built-ins (legacy runtime only).
void Joystick_RegisterFunctions();
