// Secure map blocks through the save and load built-ins, with stand-in
// services: the map's text form stands in for JSON and the machine
// identifier is the test's to change. Checks the layout (signature, then the
// Base64 of the text and its zero byte), the round trip, a block from
// another machine, damaged blocks, and the CSV grid loader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "SaveAreaFolders.h"
#include "ds/DsHelpers.h"
#include "ds/DsTestSupport.h"
#include "ds/SecureMap.h"
#include "io/LoadSave.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

namespace {

// Returned by TestMachineId. Tests change it to act as another machine, and SetUp resets it.
std::string g_machine = "machine-one";

// A character's position here is its 6-bit value; the encoder and the decoder share the table.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and writes them as four 6-bit characters, with = where input
// bytes are lacking. For example, k and a zero byte (0x6B, 0x00) give the values 26, 48 and 0,
// which is "awA=".
char* TestBase64Encode(const uint8_t* bytes, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; i += 3) {
        const uint32_t n =
            (bytes[i] << 16) | (i + 1 < count ? bytes[i + 1] << 8 : 0) | (i + 2 < count ? bytes[i + 2] : 0);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < count ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < count ? kAlphabet[n & 63] : '=';
    }
    return VM_StrDup(out.c_str());
}

// Reverses TestBase64Encode. It stops at padding or at the first foreign character and returns
// what it has decoded so far, so damaged text yields a shorter block and not an error.
uint8_t* TestBase64Decode(const char* text, size_t* count)
{
    std::string out;
    uint32_t n = 0;
    int bits = 0;
    // The end of the text must be tested before strchr is called, because strchr would find the
    // alphabet's own terminating zero.
    for (const char* p = text; *p != '\0' && *p != '='; ++p) {
        const char* at = strchr(kAlphabet, *p);
        if (at == nullptr)
            break;
        n = (n << 6) | static_cast<uint32_t>(at - kAlphabet);
        bits += 6;
        // A byte is ready once 8 bits have gathered, and the rest wait for the next character. For
        // "awA=", 26 and 48 make 12 bits, which emit 0x6B and keep 4; the next 6 make 10, which
        // emit 0 and keep 2 that are dropped.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((n >> bits) & 0xFF);
        }
    }
    *count = out.size();
    // The extra byte keeps the request above zero when nothing was decoded. It is neither written
    // here nor included in count.
    auto* block = static_cast<uint8_t*>(MEM_ALLOC(out.size() + 1));
    memcpy(block, out.data(), out.size());
    return block;
}

char* TestMachineId()
{
    return VM_StrDup(g_machine.c_str());
}

std::string g_buffer;

double TestBufferWrite(int32_t id, const char* text)
{
    if (id != 3)
        return -1;
    // Copies up to the first zero byte, which is enough because a block is plain text: hex digits
    // followed by Base64.
    g_buffer = text;
    return 0;
}

uint8_t* TestBufferRead(int32_t id, size_t* size)
{
    // Null stands for a buffer that does not exist; ds_map_secure_load_buffer is expected to turn
    // it into -1.
    if (id != 3)
        return nullptr;
    *size = g_buffer.size();
    auto* block = static_cast<uint8_t*>(MEM_ALLOC(g_buffer.size() + 1));
    memcpy(block, g_buffer.data(), g_buffer.size());
    return block;
}

class SecureMaps : public DsFixture {
protected:
    void SetUp() override
    {
        DsFixture::SetUp();
        const SecureMapServices services = {TestMachineId, TestBase64Encode, TestBase64Decode, TestBufferWrite,
                                            TestBufferRead};
        SecureMap_Install(&services);
        g_machine = "machine-one";
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/ds_secure_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        // The old working directory is recorded before the change, since TearDown must return to
        // it.
        ASSERT_NE(getcwd(m_home, sizeof m_home), nullptr);
        ASSERT_EQ(chdir(m_folder.c_str()), 0);
        m_areas = std::make_unique<SaveAreaFolders>(m_folder);
    }
    void TearDown() override
    {
        SecureMap_Install(nullptr);
        m_areas.reset();
        // The process leaves the temporary folder before it is deleted; otherwise its working
        // directory would no longer exist.
        EXPECT_EQ(chdir(m_home), 0);
        std::string command = "rm -rf " + m_folder;
        EXPECT_EQ(system(command.c_str()), 0);
        DsFixture::TearDown();
    }
    static std::string FileText(const char* name)
    {
        size_t size = 0;
        char* bytes = LoadSave_ReadSaveFile(name, &size);
        // A missing file gives a marker, which keeps it distinct from an empty file. The length is
        // passed explicitly because the bytes need not end in a zero.
        std::string text = bytes != nullptr ? std::string(bytes, size) : "<none>";
        MemFree(bytes);
        return text;
    }

    std::string m_folder;
    char m_home[1024];
    std::unique_ptr<SaveAreaFolders> m_areas;
};

TEST_F(SecureMaps, SignatureIsEightyLowerHexDigitsBoundToTheMachine)
{
    char* a = SecureMap_MakeSignature();
    // A second signature on the same machine must be identical, since loading can only accept a
    // block whose signature can be made again.
    char* again = SecureMap_MakeSignature();
    g_machine = "machine-two";
    char* b = SecureMap_MakeSignature();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(strlen(a), 80u);
    EXPECT_EQ(strspn(a, "0123456789abcdef"), 80u);
    EXPECT_STREQ(a, again);
    EXPECT_STRNE(a, b);
    for (char* s : {a, again, b})
        MemFree(s);
}

TEST_F(SecureMaps, SaveThenLoadOnTheSameMachineGivesANewEqualMap)
{
    const double m = Num("ds_map_create", {});
    Call("ds_map_add", {m, "name", "hero"});
    Call("ds_map_add", {m, "hp", 12});
    EXPECT_EQ(Num("ds_map_secure_save", {m, "saves/slot1.dat"}), 0.0);
    const double loaded = Num("ds_map_secure_load", {"saves/slot1.dat"});
    ASSERT_GE(loaded, 0.0);
    // Loading creates a map with an id of its own and leaves the saved one in place.
    EXPECT_NE(loaded, m);
    EXPECT_EQ(Call("ds_map_find_value", {loaded, "name"}).Text(), "hero");
    EXPECT_EQ(Num("ds_map_find_value", {loaded, "hp"}), 12.0);

    // The file is untouched; the changed machine identifier alone makes its signature wrong.
    g_machine = "someone-else";
    EXPECT_EQ(Num("ds_map_secure_load", {"saves/slot1.dat"}), -1.0);
}

TEST_F(SecureMaps, ALoadedMapIteratesAsTheMapThatWasSaved)
{
    const double m = Num("ds_map_create", {});
    for (int i = 0; i < 40; ++i)
        Call("ds_map_add", {m, "k" + std::to_string(i), i});
    EXPECT_EQ(Num("ds_map_secure_save", {m, "order.dat"}), 0.0);
    const double loaded = Num("ds_map_secure_load", {"order.dat"});
    ASSERT_GE(loaded, 0.0);
    // Joins the keys in iteration order. Stepping past the last key gives a value that is not a
    // string, which ends the loop.
    auto keys = [](double map) {
        std::string all;
        for (DsVal k = Call("ds_map_find_first", {map}); k.Kind() == KIND_STRING;
             k = Call("ds_map_find_next", {map, k}))
            all += k.Text() + ",";
        return all;
    };
    EXPECT_EQ(keys(loaded), keys(m));
    // Comparing the two maps would miss a change that reordered both alike, so the start of the
    // order is also pinned to fixed keys.
    EXPECT_EQ(keys(m).rfind("k18,k16,k33,k37,", 0), 0u) << keys(m);
}

TEST_F(SecureMaps, AMissingMapSavesTheEmptyObjectText)
{
    // No map has the id 42 here, yet a file is still written.
    Call("ds_map_secure_save", {42, "empty.dat"});
    const std::string text = FileText("empty.dat");
    // The signature takes 80 characters and the payload 8. Two Base64 groups with two padding
    // signs carry 4 bytes, the last being the zero that ends the text.
    ASSERT_EQ(text.size(), 88u);
    char* signature = SecureMap_MakeSignature();
    EXPECT_EQ(text.substr(0, 80), signature);
    MemFree(signature);
    EXPECT_EQ(text.substr(80), "eyB9AA==");
}

TEST_F(SecureMaps, DamagedOrMissingBlocksLoadAsMinusOne)
{
    const double m = Num("ds_map_create", {});
    Call("ds_map_add", {m, "k", 1});
    Call("ds_map_secure_save", {m, "good.dat"});
    const std::string good = FileText("good.dat");
    // The cases fail at different stages. 40 bytes cannot hold the 80 digits of a signature; the
    // changed digit is still valid hex but no longer matches; 84 leaves a single Base64 group, 3
    // bytes of the text; the last has a good signature, so its payload must be refused by the
    // parser.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"shorter than the signature", good.substr(0, 40)},
        {"signature changed", std::string(1, good[0] == 'a' ? 'b' : 'a') + good.substr(1)},
        {"payload cut", good.substr(0, 84)},
        {"payload not the text form", good.substr(0, 80) + "bm90IGpzb24A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(LoadSave_WriteSaveFile("bad.dat", c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(Num("ds_map_secure_load", {"bad.dat"}), -1.0);
    }
    EXPECT_EQ(Num("ds_map_secure_load", {"absent.dat"}), -1.0);
    // Paths that climb out of the save area or start at the root give the same -1 as a missing
    // file.
    EXPECT_EQ(Num("ds_map_secure_load", {"../good.dat"}), -1.0);
    EXPECT_EQ(Num("ds_map_secure_load", {"/etc/passwd"}), -1.0);
}

TEST_F(SecureMaps, WhatTheSaveWritesTheLoadReadsAndADeeperMapIsNotSavedAtAll)
{
    const double small = Num("ds_map_create", {});
    Call("ds_map_add", {small, "k", "kept"});
    ASSERT_EQ(Num("ds_map_secure_save", {small, "slot.dat"}), 0.0);
    ASSERT_EQ(Num("ds_map_secure_save_buffer", {small, 3}), 0.0);
    // Both texts are kept so that a refused save can be shown to have left the earlier content
    // byte for byte as it was.
    const std::string earlier = FileText("slot.dat");
    const std::string earlierBuffer = g_buffer;

    // A chain of maps, each the owned child of the one before under "c",
    // the innermost holding "leaf" = 1 when asked; and the shape of a
    // loaded one.
    auto chainOf = [](int32_t maps, bool leaf) {
        const double root = Num("ds_map_create", {});
        double at = root;
        // Starts at 1 because the root is already the first map of the chain.
        for (int32_t i = 1; i < maps; ++i) {
            const double child = Num("ds_map_create", {});
            Call("ds_map_add_map", {at, "c", child});
            at = child;
        }
        if (leaf)
            Call("ds_map_add", {at, "leaf", 1});
        return root;
    };
    // Follows "c" until it no longer holds a number, counting the maps, and then looks for the
    // leaf in the innermost one. A chain of 31 with a leaf reads "31 leaf".
    auto shapeOf = [](double map) {
        int32_t maps = 1;
        for (DsVal child = Call("ds_map_find_value", {map, "c"}); child.Kind() == KIND_NUMBER;
             child = Call("ds_map_find_value", {map, "c"})) {
            map = child.Real();
            ++maps;
        }
        const bool leaf = Call("ds_map_find_value", {map, "leaf"}).Kind() == KIND_NUMBER;
        return std::to_string(maps) + (leaf ? " leaf" : "");
    };

    // Every map and every plain value takes one level of the reader's 32.
    const struct {
        // The leaf counts as one more level: 31 maps and a leaf make 32 and are saved, while 32
        // and a leaf make 33 and are not. Without a leaf the limit falls between 32 and 33 maps.
        int32_t maps;
        bool leaf;
        bool saved;
    } cases[] = {{31, true, true}, {32, false, true}, {32, true, false}, {33, false, false}, {1000, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.maps) + (c.leaf ? " maps and a leaf" : " maps"));
        const double chain = chainOf(c.maps, c.leaf);
        // The leaf is part of the name because 32 maps occur twice, once saved and once refused; a
        // shared file would hide the refusal.
        const std::string name = "chain" + std::to_string(c.maps) + (c.leaf ? "leaf" : "") + ".dat";
        // Three targets are tried: a file that does not exist yet, a file with an earlier save,
        // and the buffer.
        Call("ds_map_secure_save", {chain, name.c_str()});
        Call("ds_map_secure_save", {chain, "slot.dat"});
        Call("ds_map_secure_save_buffer", {chain, 3});
        // The children are owned, so destroying the root takes the whole chain with it. Doing so
        // before the load ensures that the loaded shape cannot come from the original maps.
        Call("ds_map_destroy", {chain});
        if (c.saved) {
            const double loaded = Num("ds_map_secure_load", {name.c_str()});
            ASSERT_GE(loaded, 0.0);
            EXPECT_EQ(shapeOf(loaded), std::to_string(c.maps) + (c.leaf ? " leaf" : ""));
            Call("ds_map_destroy", {loaded});
            EXPECT_NE(FileText("slot.dat"), earlier);
        } else {
            // Nothing written: no new file, and the earlier save and buffer
            // text whole.
            EXPECT_EQ(FileText(name.c_str()), "<none>");
            EXPECT_EQ(FileText("slot.dat"), earlier);
            EXPECT_EQ(g_buffer, earlierBuffer);
        }
        // Puts the earlier save back, so that the next case again starts from it and the load
        // after the loop finds the small map.
        ASSERT_TRUE(LoadSave_WriteSaveFile("slot.dat", earlier.data(), earlier.size()));
        g_buffer = earlierBuffer;
    }
    const double back = Num("ds_map_secure_load", {"slot.dat"});
    ASSERT_GE(back, 0.0);
    EXPECT_EQ(Call("ds_map_find_value", {back, "k"}).Text(), "kept");
}

TEST_F(SecureMaps, BufferFormsRoundTrip)
{
    const double m = Num("ds_map_create", {});
    Call("ds_map_add", {m, "k", "v"});
    EXPECT_EQ(Num("ds_map_secure_save_buffer", {m, 3}), 0.0);
    // The write service refuses id 4, and its -1 must reach the script.
    EXPECT_EQ(Num("ds_map_secure_save_buffer", {m, 4}), -1.0);
    const double loaded = Num("ds_map_secure_load_buffer", {3});
    ASSERT_GE(loaded, 0.0);
    EXPECT_EQ(Call("ds_map_find_value", {loaded, "k"}).Text(), "v");
    EXPECT_EQ(Num("ds_map_secure_load_buffer", {4}), -1.0);
}

TEST_F(SecureMaps, WithoutServicesNothingIsWrittenAndNothingLoads)
{
    // Takes away the services that SetUp installed. TearDown does the same again, so installing
    // null twice must be allowed.
    SecureMap_Install(nullptr);
    const double m = Num("ds_map_create", {});
    Call("ds_map_secure_save", {m, "none.dat"});
    EXPECT_EQ(FileText("none.dat"), "<none>");
    EXPECT_EQ(Num("ds_map_secure_load", {"none.dat"}), -1.0);
}

TEST_F(SecureMaps, CsvFilesBecomeGridsOfTexts)
{
    // The quoted comma belongs to its field, and the two rows end in different line ends. The
    // second row is one field short of the first.
    const std::string csv = "a,\"b,c\",1\r\nd,e\n";
    ASSERT_TRUE(LoadSave_WriteSaveFile("table.csv", csv.data(), csv.size()));
    const int32_t id = LoadCSV("table.csv");
    ASSERT_GE(id, 0);
    CDS_Grid* grid = DsGrids.Get(id);
    // The width comes from the longest row, here the three fields of the first.
    ASSERT_EQ(grid->Width(), 3);
    // The closing line end counts an empty last line.
    ASSERT_EQ(grid->Height(), 3);
    EXPECT_STREQ(StringValueText(grid->Cell(1, 0)), "b,c");
    EXPECT_STREQ(StringValueText(grid->Cell(2, 0)), "1");
    EXPECT_STREQ(StringValueText(grid->Cell(1, 1)), "e");
    // A cell the short row does not reach keeps a number, while the empty last line does put an
    // empty text into its first cell.
    EXPECT_EQ(grid->Cell(2, 1)->kind, KIND_NUMBER);
    EXPECT_STREQ(StringValueText(grid->Cell(0, 2)), "");
    EXPECT_EQ(LoadCSV("missing.csv"), -1);
    // A file that exists but has no bytes is refused like a missing one, so no empty grid is made.
    ASSERT_TRUE(LoadSave_WriteSaveFile("empty.csv", "", 0));
    EXPECT_EQ(LoadCSV("empty.csv"), -1);
}

}  // namespace
