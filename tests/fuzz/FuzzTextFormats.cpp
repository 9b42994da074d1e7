// Fuzz target: the text formats the data structures and the file built-ins
// read, each given the whole input:
// - json_decode: the map it makes is written as JSON text, and that text
//   decodes and writes back to itself;
// - secure map blocks: the input behind this machine's signature unpacks,
//   and a map it makes packs and unpacks to the same JSON text;
// - INI: every key of the parsed text, and the text's fields between unit
//   separators (0x1F) taken three at a time as a section, key and value,
//   written into a new file (the writer refusing what would not read back),
//   and the written text read again gives every written key its value.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "ds/DsHelpers.h"
#include "ds/Json.h"
#include "ds/SecureMap.h"
#include "io/IniFile.h"
#include "services/Base64.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

namespace {

char* MachineId()
{
    return VM_StrDup("fuzz-machine");
}

char* EncodeBase64(const uint8_t* bytes, size_t count)
{
    auto* text = static_cast<char*>(MEM_ALLOC(Base64_EncodedSize(count)));
    Base64_Encode(bytes, count, text);
    return text;
}

uint8_t* DecodeBase64(const char* text, size_t* count)
{
    const size_t size = Base64_DecodedLength(text) + 1;
    auto* bytes = static_cast<uint8_t*>(MEM_ALLOC(size));
    *count = Base64_Decode(text, size, bytes, false);
    return bytes;
}

// The JSON text of the map (destroyed), "" for none.
std::string TakeMapText(int32_t map)
{
    if (map < 0)
        return "";
    char* text = Json_EncodeMap(map);
    Ds_MapDestroy(map);
    if (text == nullptr)
        abort();
    std::string copy = text;
    MemFree(text);
    return copy;
}

void JsonDecode(const std::string& text)
{
    // In a block of exactly its size, so that a read past its end shows.
    const std::unique_ptr<char[]> exact(new char[text.size() + 1]);
    memcpy(exact.get(), text.c_str(), text.size() + 1);
    const std::string once = TakeMapText(Json_Decode(exact.get()));
    if (once.empty())
        return;
    const std::string twice = TakeMapText(Json_Decode(once.c_str()));
    if (twice != once) {
        fprintf(stderr, "json_decode of %s wrote %s\n", once.c_str(), twice.c_str());
        abort();
    }
}

void SecureMapBlock(const std::string& text)
{
    char* signature = SecureMap_MakeSignature();
    if (signature == nullptr)
        abort();
    std::string block = signature;
    MemFree(signature);
    block += text;
    block.push_back('\0');
    const int32_t map = SecureMap_Unpack(reinterpret_cast<const uint8_t*>(block.data()), block.size());
    if (map < 0)
        return;
    size_t size = 0;
    uint8_t* packed = SecureMap_Pack(map, &size);
    const std::string once = TakeMapText(map);
    if (packed == nullptr)
        abort();
    const std::string twice = TakeMapText(SecureMap_Unpack(packed, size));
    MemFree(packed);
    if (twice != once) {
        fprintf(stderr, "secure map %s unpacked as %s\n", once.c_str(), twice.c_str());
        abort();
    }
}

void IniRoundTrip(const std::string& text)
{
    IniFile* read = IniFile_InitEmpty();
    IniFile_SetText(read, text.c_str());
    IniFile* written = IniFile_InitEmpty();
    for (const IniSection* section = read->sections; section != nullptr; section = section->next) {
        for (const IniKey* key = section->keys; key != nullptr; key = key->next)
            IniFile_WriteKey(written, section->name, key->key, key->value);
    }
    // The text's fields between unit separators (0x1F), three at a time, as
    // a script's section, key and value.
    std::vector<std::string> fields;
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find('\x1F', at), text.size());
        fields.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    for (size_t i = 0; i + 3 <= fields.size(); i += 3)
        IniFile_WriteKey(written, fields[i].c_str(), fields[i + 1].c_str(), fields[i + 2].c_str());
    char* serialised = IniFile_Serialise(written);
    IniFile* again = IniFile_InitEmpty();
    IniFile_SetText(again, serialised);
    for (const IniSection* section = written->sections; section != nullptr; section = section->next) {
        for (const IniKey* key = section->keys; key != nullptr; key = key->next) {
            const char* back = IniFile_ReadString(again, section->name, key->key, nullptr);
            if (back == nullptr || strcmp(back, key->value) != 0) {
                fprintf(stderr, "INI key [%s] %s = %s read back as %s from:\n%s\n", section->name, key->key, key->value,
                        back != nullptr ? back : "(nothing)", serialised);
                abort();
            }
        }
    }
    MemFree(serialised);
    IniFile_Free(again);
    IniFile_Free(written);
    IniFile_Free(read);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_QuietConsoles();
    static const SecureMapServices services = {MachineId, EncodeBase64, DecodeBase64, nullptr, nullptr};
    SecureMap_Install(&services);
    // The formats are texts: they end at a zero byte.
    const std::string whole(reinterpret_cast<const char*>(data), size);
    const std::string text = whole.substr(0, whole.find('\0'));
    JsonDecode(text);
    SecureMapBlock(text);
    IniRoundTrip(text);
    return 0;
}
