// The devices behind this platform's media command sender (Mci.cpp): the
// music files (MciFile.cpp) and the CD audio device "cdaudio" (MciCd.cpp).
// Each takes a command split into words, the verb first and the device's
// name second; a trailing "wait" or "notify" asks nothing more here, since
// every command has finished when it answers.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

using MciWords = std::vector<std::string>;

// The command's words: separated by spaces, a quoted word keeping its
// spaces.
MciWords Mci_Words(const char* command);
// True when words[at] is the word (case-blind).
bool Mci_WordIs(const MciWords& words, size_t at, const char* word);
// Writes a reply cut to replySize - 1 characters.
void Mci_Reply(char* reply, size_t replySize, const char* text);

// "open PATH ... [alias NAME]": decodes the music file.
int MciFile_Open(const MciWords& words);
// A command to the open file its second word names.
int MciFile_Command(const MciWords& words, char* reply, size_t replySize);
void MciFile_CloseAll();

int MciCd_Command(const MciWords& words, char* reply, size_t replySize);
// Refills the disc's playing audio; once per frame.
void MciCd_Poll();
// Stops the disc and closes the drive (the library's context is closing).
void MciCd_Reset();
