// Fuzz target: the INI reader. Any text parses; every section and key it
// kept can be looked up and read as text and as a number.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "io/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_QuietConsoles();
    const std::string text(reinterpret_cast<const char*>(data), size);
    IniFile* file = IniFile_InitEmpty();
    IniFile_SetText(file, text.c_str());
    for (const IniSection* section = file->sections; section != nullptr; section = section->next) {
        for (const IniKey* key = section->keys; key != nullptr; key = key->next) {
            IniFile_ReadString(file, section->name, key->key, "");
            IniFile_ReadInt(file, section->name, key->key, 0);
        }
    }
    IniFile_Free(file);
    return 0;
}
