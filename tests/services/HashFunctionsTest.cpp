// Hash and Base64 built-ins, called through the registry by name: digests
// of published vectors over UTF-8 bytes and the UTF-16 form, the RFC 4648
// Base64 vectors both ways, decoding that stops at bad characters and at a
// zero byte, output bounds, arguments that are not texts, and calls without
// an argument.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SaveAreaFolders.h"
#include "services/Base64.h"
#include "services/HashFunctions.h"
#include "vm/BuiltinFunction.h"
#include "vm/ErrorTestSupport.h"
#include "vm/VMInterpreter.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"

namespace {

class HashBuiltins : public ::testing::Test {
protected:
    void SetUp() override { HashFunctions_Register(); }
    void TearDown() override { BuiltinFunction_FreeAll(); }

    // Calls the built-in of that name with the arguments; the result as text
    // ("<unset>" when it left none, "<kind>" for another kind).
    static std::string Call(const char* name, std::vector<ScriptValue> args)
    {
        int32_t id = -1;
        EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
        if (id < 0)
            return "<missing>";
        ScriptValue result;
        // As the interpreter's call does, so a complaint names the built-in.
        VM_CurrentBuiltin = &BuiltinFunctions[id];
        BuiltinFunctions[id].routine(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        VM_CurrentBuiltin = nullptr;
        for (ScriptValue& arg : args)
            ReleaseValue(&arg);
        std::string text = result.Kind() == KIND_UNSET    ? "<unset>"
                           : result.Kind() != KIND_STRING ? "<kind>"
                                                          : StringValueText(&result);
        ReleaseValue(&result);
        return text;
    }

    static std::string CallText(const char* name, const char* text)
    {
        ScriptValue arg;
        MakeStringValue(&arg, text);
        return Call(name, {arg});
    }
};

ScriptValue Number(double d)
{
    ScriptValue v;
    v.real = d;
    v.kind = KIND_NUMBER;
    return v;
}

TEST_F(HashBuiltins, RegisteredInTheirOrderWithOneArgument)
{
    const char* names[] = {"base64_encode", "base64_decode",       "md5_string_unicode", "md5_string_utf8",
                           "md5_file",      "sha1_string_unicode", "sha1_string_utf8",   "sha1_file"};
    ASSERT_EQ(BuiltinFunctionCount, 8);
    for (int32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(BuiltinFunctions[i].name, names[i]);
        EXPECT_EQ(BuiltinFunctions[i].argCount, 1);
        EXPECT_EQ(BuiltinFunctions[i].flag, 0);
    }
}

TEST_F(HashBuiltins, DigestsOfPublishedVectors)
{
    const struct {
        const char* function;
        const char* text;
        const char* digest;
    } cases[] = {
        {"md5_string_utf8", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5_string_utf8", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"md5_string_utf8", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"sha1_string_utf8", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"sha1_string_utf8", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha1_string_utf8", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        // The UTF-16 forms: "abc" as 61 00 62 00 63 00; "aé€" as one unit
        // for each character, two- and three-byte ones included.
        {"md5_string_unicode", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5_string_unicode", "abc", "ce1473cf80c6b3fda8e3dfc006adc315"},
        {"md5_string_unicode", "a\xC3\xA9\xE2\x82\xAC", "19bbbe42793a185dc03149958fc1362a"},
        {"sha1_string_unicode", "abc", "9f04f41a848514162050e3d68c1a7abb441dc2b5"},
        {"sha1_string_unicode", "a\xC3\xA9\xE2\x82\xAC", "e28512555ede8b4ae7137db87167b60514c0989e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " of \"" + c.text + "\"");
        EXPECT_EQ(CallText(c.function, c.text), c.digest);
    }
}

TEST(Utf16Form, EachCharacterIsOneUnitAndTheTerminatorEndsEverything)
{
    const struct {
        const char* what;
        std::vector<uint8_t> text;
        std::vector<uint8_t> form;
    } cases[] = {
        {"ASCII", {'h', 'i'}, {'h', 0, 'i', 0}},
        {"two bytes", {0xC3, 0xA9}, {0xE9, 0x00}},
        {"three bytes", {0xE2, 0x82, 0xAC}, {0xAC, 0x20}},
        // A four-byte lead reads as a three-byte one; its last byte then
        // leads a character cut by the terminator.
        {"four bytes", {0xF0, 0x9F, 0x98, 0x80}, {0xD8, 0x07, 0x00, 0x00}},
        {"a character cut after its lead", {'a', 0xE2}, {'a', 0, 0x00, 0x20}},
        {"a character cut after two bytes", {'a', 0xE2, 0x82}, {'a', 0, 0x80, 0x20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The text in a block of its exact size, so a read past the
        // terminator is caught.
        std::unique_ptr<char[]> text(new char[c.text.size() + 1]);
        memcpy(text.get(), c.text.data(), c.text.size());
        text[c.text.size()] = '\0';
        std::vector<uint8_t> form(2 * c.text.size());
        const size_t length = Hash_Utf16Form(text.get(), form.data());
        form.resize(length);
        EXPECT_EQ(form, c.form);
    }
}

TEST_F(HashBuiltins, Base64OfTheRfcVectorsBothWays)
{
    const struct {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CallText("base64_encode", c.text), c.encoded);
        EXPECT_EQ(CallText("base64_decode", c.encoded), c.text);
    }
    // Bytes beyond ASCII travel as their UTF-8 bytes.
    EXPECT_EQ(CallText("base64_encode", "\xC3\xA9t\xC3\xA9"), "w6l0w6k=");
    EXPECT_EQ(CallText("base64_decode", "w6l0w6k="), "\xC3\xA9t\xC3\xA9");
}

TEST_F(HashBuiltins, DecodingStopsAtTheFirstCharacterOutsideTheAlphabet)
{
    const struct {
        const char* what;
        const char* encoded;
        const char* text;
    } cases[] = {
        {"a line break after the first group", "Zm9v\nYmFy", "foo"},
        {"a character outside the alphabet", "Zm9v*mFy", "foo"},
        {"a blank", "Zm9 vYmFy", "fo"},
        {"padding in the middle", "Zg==Zm9v", "f"},
        {"a stray single character", "Zm9vY", "foo"},
        {"two characters of a group", "Zm9vYg", "foob"},
        {"nothing but a bad character", "!", ""},
        {"URL-safe characters", "-_-_", ""},
        {"an encoded zero byte ends the text", "YQBi", "a"},
        {"a zero byte first", "AGE=", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CallText("base64_decode", c.encoded), c.text);
    }
}

TEST(Base64, DecodingKeepsToTheBufferItIsGiven)
{
    // Binary mode fills the buffer exactly; text mode keeps a byte for the
    // NUL; an empty buffer takes nothing.
    std::vector<uint8_t> two(2);
    EXPECT_EQ(Base64_Decode("Zm9vYmFy", two.size(), two.data(), false), 2u);
    EXPECT_EQ(two, (std::vector<uint8_t>{'f', 'o'}));
    std::vector<uint8_t> three(3);
    EXPECT_EQ(Base64_Decode("Zm9vYmFy", three.size(), three.data(), true), 2u);
    EXPECT_EQ(three, (std::vector<uint8_t>{'f', 'o', 0}));
    std::unique_ptr<uint8_t[]> none(new uint8_t[1]);
    EXPECT_EQ(Base64_Decode("Zm9v", 0, none.get(), true), 0u);
    EXPECT_EQ(Base64_Decode(nullptr, 1, none.get(), true), 0u);
    EXPECT_EQ(none[0], 0);
}

TEST(Base64, EveryByteValueSurvivesARoundTrip)
{
    for (size_t count : {0u, 1u, 2u, 3u, 254u, 255u, 256u}) {
        SCOPED_TRACE(count);
        std::vector<uint8_t> bytes(count);
        for (size_t i = 0; i < count; ++i)
            bytes[i] = static_cast<uint8_t>(255 - i);
        std::vector<char> text(Base64_EncodedSize(count));
        Base64_Encode(bytes.data(), count, text.data());
        EXPECT_EQ(strlen(text.data()) + 1, text.size());
        EXPECT_EQ(Base64_DecodedLength(text.data()), count);
        std::vector<uint8_t> back(count);
        EXPECT_EQ(Base64_Decode(text.data(), back.size(), back.data(), false), count);
        EXPECT_EQ(back, bytes);
    }
}

TEST(Base64, DecodedLengthCountsGroupsAndTheLastGroupsCharacters)
{
    const struct {
        const char* text;
        size_t length;
    } cases[] = {
        {"", 0},  {"QUJD", 3},     {"QUJDx", 3},    {"QQ==", 1},  {"QUI=", 2},
        {"Q", 0}, {"QUJDQUJD", 6}, {"QUJDQ!==", 3}, {nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        EXPECT_EQ(Base64_DecodedLength(c.text), c.length);
    }
}

TEST_F(HashBuiltins, ArgumentsThatAreNotTextsAreReadAsTheirText)
{
    EXPECT_EQ(Call("md5_string_utf8", {Number(12)}), "c20ad4d76fe97759aa27a0c99bff6710");
    EXPECT_EQ(Call("base64_encode", {Number(12)}), "MTI=");
    EXPECT_EQ(Call("base64_decode", {Number(12)}), "\xD7");

    // A value without a text form is reported and read as the empty text.
    ScriptValue undefined;
    SetValueUndefined(&undefined);
    ErrorGuard errors;
    EXPECT_EQ(Call("sha1_string_utf8", {undefined}), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_NE(errors.Take().find("sha1_string_utf8"), std::string::npos);
}

TEST_F(HashBuiltins, ACallWithoutArgumentsLeavesTheResult)
{
    for (const char* name : {"base64_encode", "base64_decode", "md5_string_unicode", "md5_string_utf8",
                             "sha1_string_unicode", "sha1_string_utf8"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Call(name, {}), "<unset>");
    }
}

// The file digests read through the save-area rules: here (no save area
// installed) names relative to the working directory, never an absolute
// name or one that climbs out with "..".
TEST_F(HashBuiltins, FileDigestsOfAFileFoundAndOfNamesNotFoundOrRefused)
{
    const SaveAreaFolders here;
    const std::string name = "hash-file-test-" + std::to_string(getpid()) + ".txt";
    FILE* file = fopen(name.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fputs("abc", file);
    fclose(file);
    EXPECT_EQ(CallText("md5_file", name.c_str()), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(CallText("sha1_file", name.c_str()), "a9993e364706816aba3e25717850c26c9cd0d89d");
    for (const std::string& missing : {std::string("no-such-file.txt"), "../" + name, std::string("/etc/hostname")}) {
        EXPECT_EQ(CallText("md5_file", missing.c_str()), "") << missing;
        EXPECT_EQ(CallText("sha1_file", missing.c_str()), "") << missing;
    }
    remove(name.c_str());
}

}  // namespace

namespace {

// Texts of many megabytes: the working copies live on the heap, so a text
// far larger than the thread's stack is digested and round-tripped whole.
TEST_F(HashBuiltins, TextsOfManyMegabytesAreHandledWhole)
{
    const std::string big(24u << 20, 'a');
    EXPECT_EQ(CallText("md5_string_unicode", big.c_str()).size(), 32u);
    EXPECT_EQ(CallText("sha1_string_unicode", big.c_str()).size(), 40u);
    const std::string encoded = CallText("base64_encode", big.c_str());
    EXPECT_EQ(encoded.size(), (big.size() + 2) / 3 * 4);
    EXPECT_EQ(CallText("base64_decode", encoded.c_str()), big);
}

}  // namespace
