// The operating system's answers on Linux: the language and region of the
// user's locale, the kernel's version, the machine's identifier, the
// screen's density without a video system and the adapter's facts.
#include "platform/OSQueries.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "ds/DsHelpers.h"
#include "platform/DisplayQueries.h"
#include "vm/MemoryManager.h"

namespace {

// Sets the locale variables for one case and puts them back after.
class LocaleEnvironment {
public:
    LocaleEnvironment()
    {
        // Whether a variable existed is kept apart from its text, so one that was set but empty is
        // not confused with one that was unset.
        for (int i = 0; i < 3; ++i) {
            const char* value = getenv(kNames[i]);
            m_had[i] = value != nullptr;
            m_kept[i] = value != nullptr ? value : "";
        }
    }
    ~LocaleEnvironment()
    {
        for (int i = 0; i < 3; ++i) {
            if (m_had[i])
                setenv(kNames[i], m_kept[i].c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }
    // Unsets all three names first, so neither the user's own locale nor the previous case can
    // decide the answer. A null argument leaves that variable unset.
    void Set(const char* lcAll, const char* lang)
    {
        for (const char* name : kNames)
            unsetenv(name);
        if (lcAll != nullptr)
            setenv("LC_ALL", lcAll, 1);
        if (lang != nullptr)
            setenv("LANG", lang, 1);
    }

private:
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    bool m_had[3] = {};
    std::string m_kept[3];
};

// Takes ownership of the string: copies it, then frees it. A null becomes a visible text, because
// a std::string cannot be built from null.
std::string Take(char* text)
{
    std::string copy = text != nullptr ? text : "(null)";
    MemFree(text);
    return copy;
}

TEST(OSQueries, LanguageAndRegionComeFromTheLocale)
{
    LocaleEnvironment environment;
    struct Case {
        const char* lcAll;
        const char* lang;
        const char* language;
        const char* region;
    };
    // Some codes share one id, so the answer can differ from the locale's own code: "nb" gives
    // "no" and "sr" gives "hr". A language without an entry gives "--" and an empty region.
    const Case cases[] = {
        {nullptr, "de_DE.UTF-8", "de", "DE"},
        {"fr_CA.UTF-8", "de_DE.UTF-8", "fr", "CA"},  // LC_ALL first
        {nullptr, "nb_NO.UTF-8", "no", "NO"},        // Bokmål shares Norwegian's id
        {nullptr, "hsb_DE.UTF-8", "dsb", "DE"},      // the first of the two codes of one id
        {nullptr, "sr_RS@latin", "hr", "RS"},
        {nullptr, "gsw_CH", "gsw", "CH"},
        {nullptr, "eo.UTF-8", "--", ""},  // not in the table
        {nullptr, "C", "--", ""},
        {nullptr, nullptr, "--", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang != nullptr ? c.lang : "(none)");
        environment.Set(c.lcAll, c.lang);
        // The language is compared in place, while the region is an allocated string that Take has
        // to free.
        EXPECT_STREQ(OS_GetLanguage(), c.language);
        EXPECT_EQ(Take(OS_GetRegion()), c.region);
    }
}

TEST(OSQueries, VersionAndMachineIdAnswerOnLinux)
{
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    int major = 0;
    int minor = 0;
    ASSERT_EQ(sscanf(names.release, "%d.%d", &major, &minor), 2);
    // The major number sits above the low 16 bits: a 6.8 kernel gives 6 * 65536 + 8 = 393224.
    EXPECT_EQ(OS_GetVersion(), major * 65536.0 + minor);
    EXPECT_GT(OS_GetVersion(), 65536.0);

    // Finds the expected answer independently: the first non-empty first line of the two files, in
    // this order, or the fixed text when neither has one.
    std::string expected = "NOT SUPPORTED";
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(path);
        std::string id;
        if (in && std::getline(in, id) && !id.empty()) {
            expected = id;
            break;
        }
    }
    EXPECT_EQ(Take(OS_GetMachineId()), expected);
}

// No test in this program part opens a window first, so the queries have to fall back to their
// default.
TEST(OSQueries, WithoutAVideoSystemTheDensityIs96)
{
    EXPECT_EQ(Display_GetDpiX(), 96.0f);
    EXPECT_EQ(Display_GetDpiY(), 96.0f);
}

TEST(OSQueries, TheAdapterFactsAreAMapOfEightKeys)
{
    const int32_t id = OS_GetInfo();
    CDS_Map* map = DsMap_GetById(id);
    // The map is used through a pointer next, so a bad id must end the test here.
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Size(), 8);
    Ds_MapDestroy(id);
}

}  // namespace
