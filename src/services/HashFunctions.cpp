// Hash and Base64 built-ins.
#include "services/HashFunctions.h"

#include <cstdio>
#include <cstring>

#include "io/LoadSave.h"
#include "services/Base64.h"
#include "vm/BuiltinApi.h"
#include "vm/Md5.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptValue.h"
#include "vm/Sha1.h"

namespace {

// A block from the memory manager for the conversions; texts of any length
// reach these built-ins, so nothing sized from them lives on the stack.
uint8_t* Scratch(size_t size)
{
    auto* block = static_cast<uint8_t*>(MEM_ALLOC(size));
    if (block == nullptr)
        FatalOutOfMemory(size);
    return block;
}

// Each snprintf writes two digits and a NUL that the next pair overwrites, so the last one ends
// the text at index 32. The zero padding keeps the length fixed: a byte of 10 becomes "0a".
void Md5Result(ScriptValue* result, const void* bytes, size_t length)
{
    MD5Context context;
    MD5_Init(&context);
    MD5_Update(&context, bytes, length);
    MD5_Final(&context);
    char text[33];
    for (int i = 0; i < 16; ++i)
        snprintf(text + 2 * i, 3, "%02x", context.digest[i]);
    SetStringValue(result, text);
}

// Prints the hash as five 32-bit words of eight digits each, highest digit first whatever the
// machine's byte order. When SHA1_Result reports failure the text keeps its initial empty value,
// so the script gets "" and not a partial digest.
void Sha1Result(ScriptValue* result, const void* bytes, size_t length)
{
    SHA1Context context;
    SHA1_Reset(&context);
    SHA1_Input(&context, bytes, length);
    char text[41] = "";
    if (SHA1_Result(&context)) {
        for (int i = 0; i < 5; ++i)
            snprintf(text + 8 * i, 9, "%08x", static_cast<unsigned>(context.intermediateHash[i]));
    }
    SetStringValue(result, text);
}

using DigestResult = void (*)(ScriptValue* result, const void* bytes, size_t length);

// Hashes the argument's bytes unchanged up to its terminator; an empty text gives the digest of
// zero bytes.
void DigestUtf8(ScriptValue* result, int argCount, ScriptValue* args, DigestResult digest)
{
    if (argCount < 1)
        return;
    const char* text = GetArgText(args, 0);
    digest(result, text, strlen(text));
}

void DigestUtf16(ScriptValue* result, int argCount, ScriptValue* args, DigestResult digest)
{
    if (argCount < 1)
        return;
    const char* text = GetArgText(args, 0);
    // Each input byte yields at most one 16-bit unit, so twice the length is enough, with ASCII as
    // the largest case: "abc" fills 6 of 8 bytes. The extra 2 keep the request above zero for an
    // empty text.
    uint8_t* form = Scratch(2 * strlen(text) + 2);
    const size_t length = Hash_Utf16Form(text, form);
    digest(result, form, length);
    MemFree(form);
}

// The digest of a file a script names, read through the save-area rules: the
// save area first, then the game's own folder; the empty string when it is
// in neither (or the name is refused).
void DigestFile(ScriptValue* result, int argCount, ScriptValue* args, DigestResult digest)
{
    if (argCount < 1)
        return;
    const char* name = GetArgText(args, 0);
    size_t size = 0;
    char* bytes = LoadSave_ReadSaveFile(name, &size);
    if (bytes == nullptr)
        bytes = LoadSave_ReadBundleFile(name, &size);
    if (bytes == nullptr) {
        SetStringValue(result, "");
        return;
    }
    // The length comes from the file read and not from strlen, so zero bytes inside the file are
    // hashed too.
    digest(result, bytes, size);
    MemFree(bytes);
}

}  // namespace

size_t Hash_Utf16Form(const char* text, uint8_t* out)
{
    // Read as unsigned, since with a signed char a lead byte would be negative and, widened to 32
    // bits, would carry stray high bits into the unit.
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    size_t written = 0;
    while (*p != 0) {
        uint32_t unit = *p++;
        if (unit >= 0x80) {
            // The lead byte alone decides the length; continuation bytes
            // are taken as they are, but never past the terminator.
            const bool threeBytes = (unit & 0x20) != 0;
            // At the terminator p stays where it is, so a text cut inside a character still ends
            // the loop; the absent byte counts as zero.
            const uint8_t second = *p != 0 ? *p++ : 0;
            if (threeBytes) {
                const uint8_t third = second != 0 && *p != 0 ? *p++ : 0;
                // The mask to 16 bits strips the lead byte's marker bits: E2 82 AC gives 0xE2000 |
                // 0x80 | 0x2C = 0xE20AC, cut to 0x20AC and stored as AC 20.
                unit = (unit << 12 | (second & 0x3Fu) << 6 | (third & 0x3Fu)) & 0xFFFF;
            } else {
                // Here the marker bits are masked off before the shift: C3 A9 gives 3 << 6 | 0x29
                // = 0xE9.
                unit = (unit & 0x1F) << 6 | (second & 0x3Fu);
            }
        }
        out[written++] = static_cast<uint8_t>(unit);
        out[written++] = static_cast<uint8_t>(unit >> 8);
    }
    return written;
}

void F_Base64Encode(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const char* text = GetArgText(args, 0);
    const size_t length = strlen(text);
    auto* encoded = reinterpret_cast<char*>(Scratch(Base64_EncodedSize(length)));
    Base64_Encode(reinterpret_cast<const uint8_t*>(text), length, encoded);
    SetStringValue(result, encoded);
    MemFree(encoded);
}

void F_Base64Decode(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const char* text = GetArgText(args, 0);
    // Four characters give three bytes, and the spare 4 cover the NUL and the rounding down:
    // "TWFu" asks for 7 and uses 4. Multiplying before dividing keeps the share of a partial last
    // group.
    const size_t size = 3 * strlen(text) / 4 + 4;
    uint8_t* decoded = Scratch(size);
    // Text mode ends the bytes with a NUL: the result is the text up to the
    // first zero byte among them.
    Base64_Decode(text, size, decoded, true);
    SetStringValue(result, reinterpret_cast<const char*>(decoded));
    MemFree(decoded);
}

// The digest differs from the UTF-8 one even for plain ASCII, because "a" is hashed as the two
// bytes 61 00.
void F_Md5StringUnicode(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DigestUtf16(result, argCount, args, Md5Result);
}

void F_Md5StringUtf8(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DigestUtf8(result, argCount, args, Md5Result);
}

void F_Md5File(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DigestFile(result, argCount, args, Md5Result);
}

void F_Sha1File(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DigestFile(result, argCount, args, Sha1Result);
}

void F_Sha1StringUnicode(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DigestUtf16(result, argCount, args, Sha1Result);
}

void F_Sha1StringUtf8(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DigestUtf8(result, argCount, args, Sha1Result);
}

// Scripts find the functions by the names in these rows, the two file digests included. The table
// is static, so the rows outlive this call.
void HashFunctions_Register()
{
    static const BuiltinRow kRows[] = {
        {"base64_encode", F_Base64Encode, 1, 0},
        {"base64_decode", F_Base64Decode, 1, 0},
        {"md5_string_unicode", F_Md5StringUnicode, 1, 0},
        {"md5_string_utf8", F_Md5StringUtf8, 1, 0},
        {"md5_file", F_Md5File, 1, 0},
        {"sha1_string_unicode", F_Sha1StringUnicode, 1, 0},
        {"sha1_string_utf8", F_Sha1StringUtf8, 1, 0},
        {"sha1_file", F_Sha1File, 1, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
