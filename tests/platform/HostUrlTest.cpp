// The address opener: which addresses open, that each starts one xdg-open
// with the address as its one argument, and the derived device id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleTestSupport.h"
#include "host/HostUrl.h"
#include "platform/NimboFunctions.h"

namespace {

// Replaces the process starter with RecordSpawn, so that HostUrl_Open runs its checks and builds
// its command without starting a program. Each command lands in Spawned, and SpawnWorks decides
// whether the start is reported as a success. The fixture resets both before each test, since they
// are globals, and swaps in a console that captures messages. The device id test needs none of
// this and calls its function directly.
std::vector<std::vector<std::string>> Spawned;
bool SpawnWorks = true;

// Copies the words up to the null that ends argv, so the record does not depend on the caller's
// array after the call.
bool RecordSpawn(const char* const* argv)
{
    std::vector<std::string> words;
    for (const char* const* word = argv; *word != nullptr; ++word)
        words.emplace_back(*word);
    Spawned.push_back(words);
    return SpawnWorks;
}

class HostUrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Spawned.clear();
        SpawnWorks = true;
        HostUrl_SetSpawner(RecordSpawn);
        m_console = DebugConsole;
        DebugConsole = &m_capture;
    }
    void TearDown() override
    {
        // The console is put back here because m_capture is destroyed with the fixture, and
        // DebugConsole would otherwise point at it.
        DebugConsole = m_console;
        HostUrl_SetSpawner(nullptr);
    }
    CaptureConsole m_capture;
    tagIConsole* m_console = nullptr;
};

TEST_F(HostUrlTest, OnlyWebAndMailAddressesWithoutControlCharactersOpen)
{
    struct Case {
        const char* url;
        bool opens;
    };
    // Shell characters do not stop an address from opening, since it is passed as one argument;
    // the scheme and control characters decide, and "HTTPS" shows that the scheme's case does not
    // matter.
    const Case cases[] = {
        {"http://x/;rm -rf ~", true},
        {"HTTPS://example.org/$(reboot)", true},
        {"mailto:someone@example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/", false},
        {"example.org", false},
        {"-e http://x", false},
        {"http://x/\nsecond", false},
        {"http://x/\x7f", false},
        {"", false},
    };
    for (const Case& c : cases) {
        Spawned.clear();
        EXPECT_EQ(HostUrl_Open(c.url), c.opens ? 0 : 1) << c.url;
        if (c.opens) {
            // ASSERT stops the test here if nothing was recorded, before Spawned[0] is read.
            ASSERT_EQ(Spawned.size(), 1u) << c.url;
            EXPECT_EQ(Spawned[0], (std::vector<std::string>{"xdg-open", c.url}));
        } else {
            EXPECT_TRUE(Spawned.empty()) << c.url;
        }
    }
}

TEST_F(HostUrlTest, AFailedStartAnswersOne)
{
    SpawnWorks = false;
    EXPECT_EQ(HostUrl_Open("https://example.org/"), 1);
    // The one recorded command shows that the 1 came from the failed start and not from a refused
    // address.
    EXPECT_EQ(Spawned.size(), 1u);
    EXPECT_NE(m_capture.text.find("Could not start xdg-open"), std::string::npos);
}

TEST(DeviceIdTest, IsAKeyedHashOfTheMachineIdAndNeverTheIdItself)
{
    // A published HMAC-SHA1 test vector.
    EXPECT_EQ(NimboFunctions_DeviceId("what do ya want for nothing?", "Jefe"),
              "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    // A key longer than a block is hashed first.
    EXPECT_EQ(
        NimboFunctions_DeviceId("Test Using Larger Than Block-Size Key - Hash Key First", std::string(80, '\xaa')),
        "aa4ae5e15272d00e95705637ce8a3b55ed402112");
    const std::string machine = "0123456789abcdef0123456789abcdef";
    // The machine id is the message and the game's text the key, so two games on one machine get
    // different ids.
    std::string one = NimboFunctions_DeviceId(machine, "Game One:1:2:3:4:5");
    std::string two = NimboFunctions_DeviceId(machine, "Game Two:1:2:3:4:5");
    EXPECT_NE(one, two);
    EXPECT_EQ(one.find(machine), std::string::npos);
    // Without a machine id there is nothing to hash, and a fixed text comes back instead.
    EXPECT_EQ(NimboFunctions_DeviceId("", "Game One"), "NOT SUPPORTED");
}

}  // namespace
