// Secure map blocks: the machine-bound signature and the block layout.
#include "ds/SecureMap.h"

#include "ds/DsTables.h"
#include "ds/Json.h"

#include <json-c/json.h>

#include <cstdio>
#include <cstring>

#include "js/JSONText.h"
#include "vm/MemoryManager.h"
#include "vm/Sha1.h"

namespace {

SecureMapServices s_services;
bool s_installed = false;

// The two texts hashed for the signature: the identifier mixed with a
// position-dependent pattern, forwards and backwards.
void DigestMixed(const char* id, size_t length, bool reversed, uint32_t out[5])
{
    SHA1Context context;
    SHA1_Reset(&context);
    static const char kSalt[] = "farvane secure map";
    SHA1_Input(&context, kSalt, sizeof kSalt - 1);
    for (size_t i = 0; i < length; ++i) {
        const uint8_t c = static_cast<uint8_t>(id[reversed ? length - 1 - i : i]);
        const uint8_t mixed = static_cast<uint8_t>(c ^ (reversed ? 0xA5 : 0x3C) ^ static_cast<uint8_t>(i * 29));
        SHA1_Input(&context, &mixed, 1);
    }
    if (!SHA1_Result(&context)) {
        memset(out, 0, 5 * sizeof(uint32_t));
        return;
    }
    memcpy(out, context.intermediateHash, 5 * sizeof(uint32_t));
}

// Whether the load's reader takes the text; the TypeError of a structure
// too deep is raised when its nesting is what it refuses.
bool ReadsBack(const char* json)
{
    json_tokener_error error = json_tokener_success;
    size_t end = 0;
    json_object_put(JSONText_Parse(json, strlen(json), &error, &end));
    if (error == json_tokener_error_depth)
        JSONText_ThrowTooDeep();
    return error == json_tokener_success;
}

}  // namespace

void SecureMap_Install(const SecureMapServices* services)
{
    s_installed = services != nullptr;
    if (services != nullptr)
        s_services = *services;
}

char* SecureMap_MakeSignature()
{
    if (!s_installed)
        return nullptr;
    char* id = s_services.machineId();
    const char* text = id != nullptr ? id : "";
    const size_t length = strlen(text);
    uint32_t a[5];
    uint32_t b[5];
    DigestMixed(text, length, false, a);
    DigestMixed(text, length, true, b);
    MemFree(id);
    auto* signature = static_cast<char*>(MEM_ALLOC(SECURE_MAP_SIGNATURE_LENGTH + 1));
    if (signature == nullptr)
        return nullptr;
    for (int i = 0; i < 5; ++i)
        snprintf(signature + i * 16, 17, "%08x%08x", a[i], b[i]);
    return signature;
}

bool SecureMap_CheckSignature(const char* text, size_t length)
{
    if (text == nullptr || length < SECURE_MAP_SIGNATURE_LENGTH)
        return false;
    char* expected = SecureMap_MakeSignature();
    if (expected == nullptr)
        return false;
    const bool same = memcmp(expected, text, SECURE_MAP_SIGNATURE_LENGTH) == 0;
    MemFree(expected);
    return same;
}

uint8_t* SecureMap_Pack(int32_t mapId, size_t* size)
{
    *size = 0;
    char* signature = SecureMap_MakeSignature();
    if (signature == nullptr)
        return nullptr;
    char* json = Json_EncodeMap(mapId);
    // A map whose conversion was refused (a TypeError raised) writes
    // nothing, so an earlier save is not replaced by a part of this one.
    if (json == nullptr && DsMap_GetById(mapId) != nullptr) {
        MemFree(signature);
        return nullptr;
    }
    // What the load cannot read back is not saved either: a map nested
    // deeper than the reader takes is refused as json_encode refuses one
    // deeper than the writer takes.
    if (json != nullptr && !ReadsBack(json)) {
        MemFree(json);
        MemFree(signature);
        return nullptr;
    }
    const char* text = json != nullptr ? json : "{ }";
    // The terminating zero byte is part of the encoded data.
    char* encoded = s_services.base64Encode(reinterpret_cast<const uint8_t*>(text), strlen(text) + 1);
    MemFree(json);
    uint8_t* block = nullptr;
    if (encoded != nullptr) {
        const size_t encodedLength = strlen(encoded);
        block = static_cast<uint8_t*>(MEM_ALLOC(SECURE_MAP_SIGNATURE_LENGTH + encodedLength));
        if (block != nullptr) {
            memcpy(block, signature, SECURE_MAP_SIGNATURE_LENGTH);
            memcpy(block + SECURE_MAP_SIGNATURE_LENGTH, encoded, encodedLength);
            *size = SECURE_MAP_SIGNATURE_LENGTH + encodedLength;
        }
    }
    MemFree(encoded);
    MemFree(signature);
    return block;
}

int32_t SecureMap_Unpack(const uint8_t* bytes, size_t size)
{
    if (!SecureMap_CheckSignature(reinterpret_cast<const char*>(bytes), size))
        return -1;
    const size_t restLength = size - SECURE_MAP_SIGNATURE_LENGTH;
    auto* rest = static_cast<char*>(MEM_ALLOC(restLength + 1));
    if (rest == nullptr)
        return -1;
    memcpy(rest, bytes + SECURE_MAP_SIGNATURE_LENGTH, restLength);
    rest[restLength] = '\0';
    size_t count = 0;
    uint8_t* decoded = s_services.base64Decode(rest, &count);
    MemFree(rest);
    if (decoded == nullptr)
        return -1;
    // The JSON text ends at its zero byte; a block without one ends here.
    auto* json = static_cast<char*>(MEM_ALLOC(count + 1));
    int32_t id = -1;
    if (json != nullptr) {
        memcpy(json, decoded, count);
        json[count] = '\0';
        id = Json_DecodeToMap(json, -1);
        MemFree(json);
    }
    MemFree(decoded);
    return id;
}

// The buffer forms, for the built-ins.
double SecureMap_SaveToBuffer(int32_t mapId, int32_t bufferId)
{
    size_t size = 0;
    uint8_t* block = SecureMap_Pack(mapId, &size);
    if (block == nullptr)
        return 0.0;
    auto* text = static_cast<char*>(MEM_ALLOC(size + 1));
    double written = 0.0;
    if (text != nullptr) {
        memcpy(text, block, size);
        text[size] = '\0';
        written = s_services.bufferWriteText(bufferId, text);
        MemFree(text);
    }
    MemFree(block);
    return written;
}

int32_t SecureMap_LoadFromBuffer(int32_t bufferId)
{
    if (!s_installed)
        return -1;
    size_t size = 0;
    uint8_t* bytes = s_services.bufferReadRest(bufferId, &size);
    if (bytes == nullptr)
        return -1;
    const int32_t id = SecureMap_Unpack(bytes, size);
    MemFree(bytes);
    return id;
}
