// Fuzz target: the gamepad mapping parser. Every line of the text is parsed
// on its own; a parsed line written back as text must read back to the same
// text. Then the whole text goes into the database, which is searched and
// emptied.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "platform/GamepadMapping.h"
#include "vm/MemoryManager.h"

namespace {

std::string TextOf(const GamepadMapping* mapping)
{
    char* text = GamepadMapping_ToText(mapping);
    std::string copy = text;
    MemFree(text);
    return copy;
}

void CheckLine(const std::string& line)
{
    GamepadMapping* mapping = GamepadMapping_ParseLine(line.c_str());
    if (mapping == nullptr)
        return;
    const std::string text = TextOf(mapping);
    GamepadMapping_Delete(mapping);
    GamepadMapping* again = GamepadMapping_ParseLine(text.c_str());
    if (again == nullptr || TextOf(again) != text) {
        fprintf(stderr, "a written mapping reads back otherwise: %s\n", text.c_str());
        abort();
    }
    GamepadMapping_Delete(again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_QuietConsoles();
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        CheckLine(text.substr(start, end - start).c_str());
        start = end + 1;
    }
    GamepadMapping_ParseText(text.data(), text.size());
    const uint8_t guid[16] = {0x8f, 0x0e, 0x12, 0x00};
    GamepadMapping_Find(guid);
    GamepadMapping_FreeAll();
    return 0;
}
