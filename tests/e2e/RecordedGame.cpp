// What whole-program tests of events share (see RecordedGame.h).
#include "e2e/RecordedGame.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "image/Image.h"
#include "vm/BuiltinFunction.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

void F_Record(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Called without arguments it records nothing, yet the result is still set to undefined below.
    if (argCount >= 1)
        RecordedGame_Texts().emplace_back(GetArgString(args, 0));
    result->kind = KIND_UNDEFINED;
}

}  // namespace

std::vector<std::string>& RecordedGame_Texts()
{
    // One list serves the whole process, so texts carry over from one test to the next until
    // cleared.
    static std::vector<std::string> texts;
    return texts;
}

void RecordedGame_Register()
{
    BuiltinFunction_Register("record", F_Record, 1, 0);
}

std::string RecordedGame_Entry(const char* entry, const char* text)
{
    return std::string(".entry ") + entry + "\n    push.s \"" + text +
           "\"\n    conv.s.v\n    call.i record 1\n    popz.v\n    exit.i\n";
}

std::string RecordedGame_WriteFrame()
{
    // 16 * 16 * 4 = 1024 bytes of 0xFF make each pixel white and fully opaque.
    std::vector<uint8_t> pixels(16 * 16 * 4, 0xFF);
    int32_t size = 0;
    uint8_t* png = PNG_Encode(pixels.data(), 16, 16, &size);
    // mkstemp fills in the X's in place, so this must be a writable array.
    char path[] = "/tmp/recorded_game_XXXXXX";
    const int fd = mkstemp(path);
    // ASSERT_GE would not compile in a function returning a value, hence the separate check before
    // writing.
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        EXPECT_EQ(write(fd, png, static_cast<size_t>(size)), size);
        close(fd);
    }
    MemFree(png);
    return path;
}
