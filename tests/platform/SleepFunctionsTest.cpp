// sleep on a stepped clock (milliseconds, nothing for 0 or less, at most
// three seconds) and the transition built-ins' fixed answer.
#include "platform/SleepFunctions.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Timing.h"
#include "vm/BuiltinFunction.h"
#include "vm/Results.h"
#include "vm/Timing.h"
#include "vm/VmServices.h"

namespace {

// A clock that moves only when the wait reads it (the end of a wait spins
// on it), sleeps or pumps.
struct SleepClock {
    static inline int64_t now = 0;
    static inline int pumps = 0;
    static int64_t Read()
    {
        now += 10;
        return now;
    }
    static void Sleep(int64_t milliseconds) { now += milliseconds * 1000; }
    static void Pump()
    {
        ++pumps;
        now += 100;
    }
};

class SleepBuiltins : public testing::Test {
protected:
    void SetUp() override
    {
        SleepClock::now = 1000000;
        SleepClock::pumps = 0;
        Timing_SetSource(SleepClock::Read);
        Timing_SetSleepRoutine(SleepClock::Sleep);
        g_VmServices.processMessages = SleepClock::Pump;
        SleepFunctions_Register();
    }
    void TearDown() override
    {
        Timing_SetSource(nullptr);
        Timing_SetSleepRoutine(nullptr);
        g_VmServices.processMessages = VmServices().processMessages;
        BuiltinFunction_FreeAll();
    }

    static double Call(const char* name, const std::vector<double>& numbers)
    {
        std::vector<ScriptValue> args(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i)
            Result_SetReal(&args[i], numbers[i]);
        int32_t id = -1;
        EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
        ScriptValue result;
        Result_SetReal(&result, -99);
        if (id >= 0)
            BuiltinFunctions[id].routine(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return result.real;
    }
};

TEST_F(SleepBuiltins, SleepsMillisecondsUpToThreeSeconds)
{
    struct Case {
        std::vector<double> args;
        int64_t slept;  // microseconds, at least
        int64_t most;
    };
    const Case cases[] = {
        {{20}, 20000, 21000},
        {{20.9}, 20000, 21000},  // whole milliseconds
        {{5000}, 3000000, 3001000},
        {{0}, 0, 0},
        {{-5}, 0, 0},
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.args.empty() ? -1 : c.args[0]));
        const int64_t before = SleepClock::now;
        const int pumps = SleepClock::pumps;
        EXPECT_EQ(Call("sleep", c.args), -99) << "no result";
        EXPECT_GE(SleepClock::now - before, c.slept);
        EXPECT_LE(SleepClock::now - before, c.most);
        if (c.most == 0)
            EXPECT_EQ(SleepClock::pumps, pumps) << "no wait pumps nothing";
        else
            EXPECT_GT(SleepClock::pumps, pumps) << "the window answers while the game sleeps";
    }
}

TEST_F(SleepBuiltins, TransitionsAnswerMinusOne)
{
    EXPECT_EQ(Call("transition_define", {1, 2}), -1);
    EXPECT_EQ(Call("transition_exists", {1}), -1);
    EXPECT_EQ(Call("transition_exists", {}), -1);
}

}  // namespace
