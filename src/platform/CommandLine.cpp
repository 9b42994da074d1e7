// Command-line parsing and the options file's "Windows" section (see
// CommandLine.h).
#include "platform/CommandLine.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "console/Console.h"
#include "io/IniFile.h"
#include "platform/ProcessEntry.h"
#include "platform/TimingWait.h"
#include "vm/Code.h"
#include "vm/GameOptions.h"
#include "vm/VMInterpreter.h"
#include "vm/MemoryManager.h"
#include "vm/RunnerState.h"
#include "vm/ScriptString.h"
#include "vm/TextConvert.h"

// The char* members of this global own their text. ReplaceText is what fills them, freeing the old
// copy first, and CommandLine_Free releases them. Assigning a fresh CommandLineSwitches over it
// before that would lose the pointers.
CommandLineSwitches CommandLine;

namespace {

constexpr int kMaxParameters = 100;

char* s_parameters[kMaxParameters];
int s_parameterCount = 0;

char* s_word = nullptr;
size_t s_wordCapacity = 0;

// Only the first s_parameterCount slots are live. The pointers stay in the array after this call,
// so the count alone keeps them from being read or freed again.
void ClearParameters()
{
    for (int i = 0; i < s_parameterCount; ++i)
        MemFree(s_parameters[i]);
    s_parameterCount = 0;
}

// Words past the hundredth are parsed but not listed.
void AddParameter(const char* word)
{
    // The list takes its own copy because the word buffer is overwritten by the next ReadWord.
    if (s_parameterCount < kMaxParameters)
        s_parameters[s_parameterCount++] = VM_StrDup(word);
}

// Makes room for at least needed bytes by doubling from 4096, so a request for 4097 gives 8192.
// The buffer and its capacity change only once the allocation has succeeded; on false the word
// read so far is still there.
bool GrowWord(size_t needed)
{
    if (needed <= s_wordCapacity)
        return true;
    size_t capacity = s_wordCapacity == 0 ? 4096 : s_wordCapacity;
    while (capacity < needed)
        capacity *= 2;
    char* grown = static_cast<char*>(MEM_REALLOC(s_word, capacity));
    if (grown == nullptr)
        return false;
    s_word = grown;
    s_wordCapacity = capacity;
    return true;
}

void ReplaceText(char*& field, const char* value)
{
    // The copy is made before the old text is freed, so value may point into the field it
    // replaces.
    char* copy = VM_StrDup(value);
    MemFree(field);
    field = copy;
}

// Resets member by member instead of assigning a fresh struct: the owned texts would leak, and the
// switches that carry over from an earlier parse would be lost.
void ResetSwitches()
{
    CommandLine.debug = false;
    CommandLine.externalCallsDisabled = false;
    CommandLine.record = false;
    CommandLine.playback = false;
    Code_OldExecution = false;
    CommandLine.gameWithoutFile = false;
    CommandLine.audioOff = false;
    CommandLine.windowed = false;
    // -1 stands for "not asked for", since 0 is a valid request for any free port.
    CommandLine.debugServerPort = -1;
    DebugOverlayFlags = 0;
}

void SetLaunchUrl(const char* word)
{
    static const char kLong[] = "vtplayer://";
    static const char kShort[] = "vtplayer:";
    const char* rest = strncmp(word, kLong, sizeof kLong - 1) == 0 ? word + sizeof kLong - 1 : word + sizeof kShort - 1;
    ReplaceText(CommandLine.launchUrl, rest);
    // One closing slash is dropped, no more, so "abc//" becomes "abc/". A word that is only the
    // prefix gives an empty text, and the length test keeps the index from going below zero.
    const size_t length = strlen(CommandLine.launchUrl);
    if (length > 0 && CommandLine.launchUrl[length - 1] == '/')
        CommandLine.launchUrl[length - 1] = '\0';
}

// Applies the options among the words; a value past the last word is empty.
void ApplyOptions(int count, const char* const* words)
{
    // The index is shared with value(), which moves it past the word it hands out. A value is
    // therefore not looked at as an option: "-game -debug" names a file called "-debug".
    int i = 0;
    auto wordAt = [&](int index) -> const char* { return words[index] != nullptr ? words[index] : ""; };
    auto value = [&]() -> const char* {
        ++i;
        // At the end the index has already passed count, which the loop's "less than" test allows
        // for.
        return i < count ? wordAt(i) : "";
    };
    for (; i < count; ++i) {
        const char* word = wordAt(i);
        if (strcmp(word, "-debug") == 0) {
            // Whatever the order of the options: the default game file is
            // known before they are read, and the user asked for the overlay.
            CommandLine.debug = true;
            DebugOverlayFlags = DEBUG_OVERLAY_SHOWN;
        } else if (strcmp(word, "-trace") == 0) {
            VM_TraceScripts = true;
        } else if (strcmp(word, "-vmtrace") == 0) {
            VM_TraceCode = true;
        } else if (strcmp(word, "-ext") == 0) {
            CommandLine.externalCallsDisabled = true;
        } else if (strcmp(word, "-noerrors") == 0) {
            GameOptions.ShowErrorDialog = false;
        } else if (strcmp(word, "-oldexec") == 0) {
            Code_OldExecution = true;
        } else if (strcmp(word, "-noaudio") == 0) {
            CommandLine.audioOff = true;
        } else if (strcmp(word, "-inawindow") == 0) {
            CommandLine.windowed = true;
        } else if (strcmp(word, "-game") == 0) {
            // "-game" as the last word, or with an empty word, names no file:
            // the start-up refuses it rather than load whatever "" means.
            const char* file = value();
            // Follows the last "-game" given: a bare one after "-game a" sets this flag but leaves
            // GameFilePath at "a".
            CommandLine.gameWithoutFile = file[0] == '\0';
            if (!CommandLine.gameWithoutFile)
                ReplaceText(GameFilePath, file);
        } else if (strcmp(word, "-exit") == 0) {
            ReplaceText(ExitFilePath, value());
        } else if (strcmp(word, "-dir") == 0) {
            ReplaceText(CommandLine.folder, value());
        } else if (strcmp(word, "-nbdebugpath") == 0) {
            ReplaceText(CommandLine.debugInfoPath, value());
        } else if (strcmp(word, "-record") == 0) {
            CommandLine.record = true;
            // "-record" and "-playback" share this one text, so when both are given the later file
            // name replaces the earlier.
            ReplaceText(CommandLine.inputFile, value());
        } else if (strcmp(word, "-steam") == 0) {
            CommandLine.serviceRestricted = true;
        } else if (strcmp(word, "-software") == 0 || strcmp(word, "-intel") == 0 || strcmp(word, "-vanillaGFX") == 0) {
            // accepted; nothing to change
        } else if (strcmp(word, "-audiodebug") == 0) {
            DebugOverlayFlags |= DEBUG_OVERLAY_AUDIO;
        } else if (strcmp(word, "-networkdebug") == 0) {
            CommandLine.networkDebug = true;
        } else if (strcmp(word, "-playback") == 0) {
            CommandLine.playback = true;
            ReplaceText(CommandLine.inputFile, value());
        } else if (strcmp(word, "-output") == 0) {
            Console_SetReleaseLog(value());
        } else if (strcmp(word, "-debugoutput") == 0) {
            Console_SetDebugLog(value());
        } else if (strcmp(word, "-headless") == 0) {
            Headless = true;
        } else if (strcmp(word, "-debugserver") == 0) {
            CommandLine.debugServerPort = ParseLeadingInt(value());
        } else if (strcmp(word, "-profiledump") == 0) {
            // The two value() calls must stay in this order, since each takes the next word: first
            // the file, then the interval.
            ReplaceText(CommandLine.profileDumpFile, value());
            CommandLine.profileDumpInterval = ParseLeadingInt(value());
        } else if (strncmp(word, "vtplayer:", 9) == 0) {
            SetLaunchUrl(word);
        } else if (strcmp(word, "-sleepmargin") == 0) {
            SleepMargin = ParseLeadingInt(value());
            // Tells ReadWindowsOptions, which runs later, to leave the margin alone.
            SleepMarginFromCommandLine = true;
        } else if (strcmp(word, "-multivb") == 0) {
            CommandLine.multiVb = true;
        } else if (strcmp(word, "-novb") == 0) {
            CommandLine.noVb = true;
        } else if (strcmp(word, "-compresstextures") == 0) {
            // accepted; nothing to change
        } else if (strcmp(word, "-manualvsync") == 0) {
            CommandLine.manualVsync = true;
        } else if (strcmp(word, "-nodirectinput") == 0) {
            CommandLine.noDirectInput = true;
        }
    }
}

// Reads one word into the word buffer (see CommandLine_NextWord); found is
// false when only blanks were left.
int ReadWord(int position, const char* text, bool* found)
{
    // Read as unsigned so that bytes above 127, as in UTF-8 names, compare greater than 32 and are
    // not taken for blanks.
    const auto* p = reinterpret_cast<const unsigned char*>(text) + position;
    // The lower bound of 1 makes the scan stop at the terminating zero.
    while (*p >= 1 && *p <= 32)
        ++p;
    *found = *p != 0;
    size_t length = 0;
    bool quoted = false;
    // Reserves room for the terminator at once, so that a quoted empty word, which adds no
    // characters, still leaves an empty string in the buffer.
    const bool buffered = GrowWord(1);
    // Quotes may open and close inside a word: the text a"b c"d e gives the word "ab cd" and stops
    // at the blank before e. A quote left open takes everything up to the end of the text.
    while (*p != 0 && (quoted || *p > 32)) {
        // The room asked for is the new character plus the terminator, hence length + 2. If
        // growing fails the character is skipped but the scan goes on, so the returned position is
        // still the end of the word.
        if (*p == '"')
            quoted = !quoted;
        else if (GrowWord(length + 2))
            s_word[length++] = static_cast<char>(*p);
        ++p;
    }
    if (buffered)
        s_word[length] = '\0';
    return static_cast<int>(reinterpret_cast<const char*>(p) - text);
}

}  // namespace

// Neither resets the switches nor clears the list, so its words are added behind those of the last
// parse. The position must lie within the text, as it is not checked.
int CommandLine_NextWord(int position, const char* text)
{
    bool found = false;
    position = ReadWord(position, text, &found);
    if (found)
        AddParameter(CommandLine_Word());
    return position;
}

// The pointer leads into the shared word buffer, which the next word read overwrites and may move.
// Copy the text to keep it.
const char* CommandLine_Word()
{
    return s_word != nullptr ? s_word : "";
}

void CommandLine_Parse(const char* text)
{
    // Done before the null test, so a null text still resets the switches.
    ResetSwitches();
    if (text == nullptr)
        return;
    ClearParameters();
    // The words are gathered apart from the parameter list, which stops at
    // 100, and then read as the system's words are.
    int count = 0;
    int capacity = 0;
    char** words = nullptr;
    int position = 0;
    for (;;) {
        bool found = false;
        position = ReadWord(position, text, &found);
        // The end is told by found, not by an empty word, because "" in quotes is a word of its
        // own and may be an option's value.
        if (!found)
            break;
        AddParameter(CommandLine_Word());
        if (count == capacity) {
            // Grows 16, 32, 64 and so on; capacity is updated only after the allocation has
            // succeeded.
            const int grown = capacity == 0 ? 16 : capacity * 2;
            if (MEM_REALLOC_PTR(words, sizeof(char*) * static_cast<size_t>(grown)) == nullptr)
                break;
            capacity = grown;
        }
        words[count++] = VM_StrDup(CommandLine_Word());
    }
    ApplyOptions(count, words);
    for (int i = 0; i < count; ++i)
        MemFree(words[i]);
    MemFree(words);
}

void CommandLine_ParseWords(int count, const char* const* words)
{
    ResetSwitches();
    ClearParameters();
    // Null words or a negative count act as an empty command line. The list has been cleared by
    // then, unlike CommandLine_Parse with a null text, which keeps it.
    if (words == nullptr || count < 0)
        count = 0;
    // A null word is listed as an empty one, so the parameter indices stay in step with the words.
    for (int i = 0; i < count; ++i)
        AddParameter(words[i] != nullptr ? words[i] : "");
    ApplyOptions(count, words);
}

int CommandLine_ParameterCount()
{
    return s_parameterCount;
}

const char* CommandLine_Parameter(int index)
{
    // The text belongs to the list and lasts until the next parse or CommandLine_Free.
    return index >= 0 && index < s_parameterCount ? s_parameters[index] : nullptr;
}

void CommandLine_Free()
{
    ClearParameters();
    MemFree(s_word);
    s_word = nullptr;
    s_wordCapacity = 0;
    // These must be freed before the struct is assigned below, which overwrites the pointers.
    for (char** text : {&CommandLine.inputFile, &CommandLine.profileDumpFile, &CommandLine.launchUrl,
                        &CommandLine.folder, &CommandLine.debugInfoPath}) {
        MemFree(*text);
        *text = nullptr;
    }
    // The switches last as long as the process; a program started again in
    // the same process (as the in-process tests do) begins from the defaults.
    CommandLine = CommandLineSwitches{};
    // These live outside the struct, so the assignment above does not reach them.
    Headless = false;
    VM_TraceScripts = false;
    VM_TraceCode = false;
    GameOptions.ShowErrorDialog = true;
    SleepMargin = kDefaultSleepMargin;
    SleepMarginFromCommandLine = false;
}

// Must run after the command line is parsed, since it consults the switches to let them win over
// the file.
void ReadWindowsOptions(const IniFile* file)
{
    if (file == nullptr)
        return;
    const IniKey* key = nullptr;
    if (!CommandLine.multiVb && !CommandLine.noVb &&
        (key = IniFile_FindKey(file, "Windows", "VertexBufferMethod")) != nullptr) {
        const int value = ParseLeadingInt(key->value);
        // A value outside 0 to 2 is ignored and the earlier setting stays.
        if (value >= 0 && value <= 2)
            CommandLine.vertexBufferMethod = value;
    }
    if (!CommandLine.manualVsync && (key = IniFile_FindKey(file, "Windows", "AlternateSyncMethod")) != nullptr)
        CommandLine.alternateSyncMethod = ParseLeadingInt(key->value) != 0;
    if (!SleepMarginFromCommandLine && (key = IniFile_FindKey(file, "Windows", "SleepMargin")) != nullptr) {
        const int value = ParseLeadingInt(key->value);
        // Negative margins become 0.
        SleepMargin = value < 1 ? 0 : value;
    }
}
