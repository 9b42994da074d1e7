// Other platforms' service built-ins: each family prints its line (or
// nothing) and answers its fixed number, whatever it was given.
#include "platform/UnsupportedFunctions.h"

#include <gtest/gtest.h>

#include "ConsoleTestSupport.h"
#include "vm/BuiltinFunction.h"
#include "vm/Results.h"

namespace {

// Checks stub built-ins by calling them straight through the function table and comparing what
// they print and return. The fixture points the two global consoles at capturing ones before it
// registers the families, so text traced during registration is caught as well. The test then
// finds each name's table entry and runs its routine.
class UnsupportedBuiltins : public testing::Test {
protected:
    void SetUp() override
    {
        m_debug = DebugConsole;
        m_trace = TraceConsole;
        DebugConsole = &m_printed;
        TraceConsole = &m_traced;
        UnsupportedFunctions_RegisterWindows();
        UnsupportedFunctions_RegisterPush();
    }
    void TearDown() override
    {
        // The captures die with the fixture, so the globals must stop pointing at them here.
        DebugConsole = m_debug;
        TraceConsole = m_trace;
        BuiltinFunction_FreeAll();
    }

    CaptureConsole m_printed;
    CaptureConsole m_traced;

private:
    tagIConsole* m_debug = nullptr;
    tagIConsole* m_trace = nullptr;
};

TEST_F(UnsupportedBuiltins, EachFamilyPrintsItsLineAndAnswersItsNumber)
{
    // An exact match: the two registrations together trace this text once and nothing else.
    EXPECT_EQ(m_traced.text, "InitPushFunctions...");
    struct Case {
        const char* name;
        int argCount;
        const char* printed;
        double result;
    };
    const Case cases[] = {
        {"win8_share_url", 3, "Windows8 functionality not supported\n", 0},
        {"win8_livetile_notification_end", 0, "Windows8 functionality not supported\n", 0},
        {"win8_secondarytile_pin", 8, "Windows8 functionality not supported\n", 0},
        {"uwp_appbar_add_element", 7, "Windows UWP functionality not supported\n", 0},
        {"uwp_device_touchscreen_available", 0, "Windows UWP functionality not supported\n", 0},
        {"push_local_notification", 4, "Push notification functionality not supported on this platform\n", 0},
        {"push_get_first_local_notification", 1, "", -1},
        {"push_set_application_badge_number", 1, "", -1},
        {"push_get_application_badge_number", 0, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t id = -1;
        // Stops the whole test on a missing name, before the -1 could index the table.
        ASSERT_TRUE(BuiltinFunction_FindByName(c.name, &id));
        EXPECT_EQ(BuiltinFunctions[id].argCount, c.argCount);
        EXPECT_EQ(BuiltinFunctions[id].flag, 0);
        // Arguments of kinds no stub could read as numbers: they are never
        // looked at.
        ScriptValue args[8];
        ScriptValue result;
        // No case expects 99, so a routine that leaves the result untouched fails the check on its
        // number.
        Result_SetReal(&result, 99);
        // Emptied for each case, so an expected "" means that this very call printed nothing.
        m_printed.text.clear();
        BuiltinFunctions[id].routine(&result, nullptr, nullptr, c.argCount, args);
        EXPECT_EQ(m_printed.text, c.printed);
        EXPECT_EQ(result.kind, static_cast<uint32_t>(KIND_NUMBER));
        EXPECT_EQ(result.real, c.result);
    }
}

}  // namespace
