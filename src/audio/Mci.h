// The media command link: the music player (MediaFile.h), the CD player
// (CDAudio.h) and the MCI_command built-in speak to a media device through
// command strings ("open ... alias MediaFile1", "play cdaudio from 3 to 6")
// sent to one sender.
//
// The sender in use by default is this platform's (Mci_LinuxSender, its
// devices in MciDevice.h): it plays the music files that it can decode
// (RIFF WAVE, Ogg Vorbis and MP3, judged by their content) on a library
// source of its own, and the audio tracks of a CD in the machine's drive
// (host/HostCdrom.h), read digitally and played through the library. With
// no drive every query about "cdaudio" answers "", so no disc is present.
// It reads files only through the save area's rules, like every other file
// a game names.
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
constexpr int kMciErrorBadCommand = 261;
constexpr int kMciErrorUnknownDevice = 263;
constexpr int kMciErrorCannotPlay = 296;
constexpr int kMciErrorDamaged = 300;
constexpr int kMciErrorNoMedia = 301;
constexpr int kMciErrorOutOfRange = 302;
constexpr int kMciErrorReadFailed = 303;

// This platform's sender: the music it plays stops and its source goes when
// it is closed, and at Mci_LinuxSender_Reset (the audio library's context
// closing), which also stops the disc and closes the drive.
IMciSender* Mci_LinuxSender();
void Mci_LinuxSender_Reset();
// The sender's per-frame work: a playing disc's audio is read ahead.
void Mci_LinuxSender_Poll();
