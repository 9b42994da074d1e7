// The audio built-ins: thin wrappers that read their arguments, call one
// operation of the audio engine and turn its answer into the script result.
// With audio off ("-noaudio") every one but audio_system_is_available,
// audio_sound_is_playable and audio_stop_recording returns at once, leaving
// the result as the caller preset it.
#pragma once

// Registers the audio group's own built-ins in their fixed order, after the
// legacy sound and CD rows of the group (platform/Builtins.cpp).
void AudioFunctions_Register();
// Tells the game once per start, after the first room has started, that the
// audio system is available (an asynchronous system event).
void Audio_PostSystemStatus();
