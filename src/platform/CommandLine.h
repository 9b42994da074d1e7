// The command line and the "Windows" section of the options file.
//
// CommandLine_Parse reads a command line text, word by word (blanks separate
// words outside double quotes; the quotes themselves are dropped), and
// CommandLine_ParseWords reads words the system has already separated, as
// they stand: a quote inside such a word is an ordinary character, so a
// file name can never turn into further options. Both set the switches
// below and keep every word (up to 100) in the parameter list the parameter
// built-ins read. Options are compared whole and case-sensitively; any other
// word is only a parameter.
//
// "-trace", "-vmtrace" and "-oldexec" set the interpreter's switches
// (VM_TraceScripts, VM_TraceCode, Code_OldExecution).
//
// Each parse first resets the debug flag and overlay flags, the external
// calls, record and playback, the execution path, audio and the windowed
// switch and the missing "-game" file; the other switches keep what an
// earlier parse set. Main thread only (start of each pass, before other
// threads exist).
#pragma once

#include <cstdint>

struct CommandLineSwitches {
    // "-debug" when no game file was known yet: the debug overlay (bit 1,
    // value 2, of DebugOverlayFlags); "-audiodebug" adds the audio figures
    // (0x10).
    bool debug = false;
    bool externalCallsDisabled = false;  // "-ext"
    bool gameWithoutFile = false;        // "-game" with no file after it
    bool audioOff = false;               // "-noaudio"
    bool windowed = false;               // "-inawindow"
    bool record = false;                 // "-record <file>"
    bool playback = false;               // "-playback <file>"
    char* inputFile = nullptr;           // the record or playback file
    bool serviceRestricted = false;      // "-steam"
    bool networkDebug = false;           // "-networkdebug"
    char* profileDumpFile = nullptr;     // "-profiledump <file> <seconds>"
    int profileDumpInterval = 0;
    int debugServerPort = -1;       // "-debugserver <port>": open the debugger link (0: any free port)
    char* launchUrl = nullptr;      // the text of a "vtplayer:" word
    bool noDirectInput = false;     // "-nodirectinput"
    char* folder = nullptr;         // "-dir", kept only
    char* debugInfoPath = nullptr;  // "-nbdebugpath", kept only
    // "-multivb", "-novb", "-manualvsync": the options file's matching keys
    // are skipped.
    bool multiVb = false;
    bool noVb = false;
    bool manualVsync = false;
    // The options file's "VertexBufferMethod" (0 to 2) and
    // "AlternateSyncMethod"; read and kept, with no further effect.
    int vertexBufferMethod = 0;
    bool alternateSyncMethod = false;
};

extern CommandLineSwitches CommandLine;

// Parses a command line text; null leaves the parameter list as it was and
// only resets.
void CommandLine_Parse(const char* text);
// Parses words as given.
void CommandLine_ParseWords(int count, const char* const* words);

// Reads the next word of text from position: skips characters 1 to 32, then
// takes characters up to the next one of 32 or less outside double quotes
// (a quote toggles quoting and is not taken). Returns the position after the
// word and leaves the word in CommandLine_Word; the word is also added to the
// parameter list. At the end of the text (only blanks left) the word is
// empty and nothing is added.
int CommandLine_NextWord(int position, const char* text);
const char* CommandLine_Word();

// The parameter list: the words of the last parse, in order.
int CommandLine_ParameterCount();
// The word at index, null outside the list.
const char* CommandLine_Parameter(int index);
// Frees the parameter list, the word buffer and the texts the switches hold.
void CommandLine_Free();

struct IniFile;
// Reads "VertexBufferMethod", "AlternateSyncMethod" and "SleepMargin" from
// the "Windows" section of the options file (null: nothing changes), each
// as an integer.
void ReadWindowsOptions(const IniFile* file);
