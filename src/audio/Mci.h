// The media command link: the music player (MediaFile.h), the CD player
// (CDAudio.h) and the MCI_command built-in speak to a media device through
// command strings ("open ... alias MediaFile1", "play cdaudio from 3 to 6")
// sent to one sender.
//
// The sender in use by default is this platform's (Mci_LinuxSender): it has
// no CD drive (every query about "cdaudio" answers "", so no disc is ever
// present) and plays the music files that the audio library can decode
// (RIFF WAVE and Ogg Vorbis) on a library source of its own; other files (MP3,
// MIDI) fail to open with an error text. It reads files only through the
// save area's rules, like every other file a game names.
//
// Main thread only.
#pragma once

#include <cstddef>

class IMciSender {
public:
    virtual ~IMciSender() = default;
    // Sends one command; the reply (cut to replySize - 1 characters, "" when
    // there is none) goes into reply when one is given. 0 on success, else an
    // error code.
    virtual int Send(const char* command, char* reply, size_t replySize) = 0;
    // The text of an error code, cut to size - 1 characters.
    virtual void ErrorString(int error, char* text, size_t size) = 0;
};

// The sender the players use; null restores this platform's sender. The
// caller keeps a given sender alive while it is set.
void Mci_SetSender(IMciSender* sender);
IMciSender* Mci_Sender();

// Error codes of the platform's sender.
constexpr int kMciErrorUnknownDevice = 263;
constexpr int kMciErrorCannotPlay = 296;
constexpr int kMciErrorBadCommand = 261;

// This platform's sender: the music it plays stops and its source goes when
// it is closed, and at Mci_LinuxSender_Reset (the audio library's context
// closing).
IMciSender* Mci_LinuxSender();
void Mci_LinuxSender_Reset();
