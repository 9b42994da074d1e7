// Fuzz target: the saved-game load. Each input runs the fuzz game, saves it
// with game_save, changes the saved file as the input says and loads it with
// game_load; the load is applied at the next step, and a few frames run on
// whatever it left. The input's first byte chooses the change: 0 a list of
// patches (a 32-bit offset into the file, taken modulo its size, and a byte
// to exclusive-or there, five bytes each), 1 the file cut at a 32-bit length
// (modulo its size), anything else the rest of the input in place of the
// file.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzGame.h"
#include "FuzzSupport.h"
#include "vm/ScriptValue.h"

namespace {

constexpr const char* kSaveName = "fuzz.sav";

void CallWithName(const char* builtin)
{
    ScriptValue name;
    MakeStringValue(&name, kSaveName);
    ScriptValue result;
    result.bits = 0;
    result.flags = 0;
    result.kind = KIND_UNDEFINED;
    FuzzGame_CallByName(builtin, 1, &name, &result);
    ReleaseValue(&result);
    ReleaseValue(&name);
}

std::vector<uint8_t> Changed(std::vector<uint8_t> file, const uint8_t* data, size_t size)
{
    if (size == 0)
        return file;
    const uint8_t mode = data[0];
    ++data;
    --size;
    if (mode == 0) {
        for (size_t at = 0; at + 5 <= size && !file.empty(); at += 5) {
            uint32_t offset;
            memcpy(&offset, data + at, 4);
            file[offset % file.size()] ^= data[at + 4];
        }
    } else if (mode == 1) {
        uint32_t length = 0;
        memcpy(&length, data, size < 4 ? size : 4);
        file.resize(file.empty() ? 0 : length % file.size());
    } else {
        file.assign(data, data + size);
    }
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_QuietConsoles();
    if (FuzzGame_Begin() && FuzzGame_SaveFolder()[0] != '\0') {
        CallWithName("game_save");
        const std::string path = std::string(FuzzGame_SaveFolder()) + kSaveName;
        std::vector<uint8_t> file;
        {
            std::ifstream in(path, std::ios::binary);
            file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        file = Changed(std::move(file), data, size);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        CallWithName("game_load");
        FuzzGame_Frames(3);
    }
    FuzzGame_End();
    return 0;
}
