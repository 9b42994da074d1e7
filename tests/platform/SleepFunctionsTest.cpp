// sleep on a stepped clock (milliseconds, nothing for 0 or less, at most
// three seconds) and the transition built-ins' fixed answer.
#include "platform/SleepFunctions.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/IO.h"
#include "platform/OffscreenWindow.h"
#include "platform/TimingWait.h"
#include "platform/Window.h"
#include "vm/BuiltinFunction.h"
#include "vm/Results.h"
#include "vm/Timing.h"

namespace {

// A clock that moves only when the wait reads it (the end of a wait spins
// on it) or sleeps.
struct SleepClock {
    static inline int64_t now = 0;
    static int64_t Read()
    {
        now += 10;
        return now;
    }
    static void Sleep(int64_t milliseconds) { now += milliseconds * 1000; }
};

class SleepBuiltins : public testing::Test {
protected:
    void SetUp() override
    {
        SleepClock::now = 1000000;
        Timing_SetSource(SleepClock::Read);
        Timing_SetSleepRoutine(SleepClock::Sleep);
        SleepFunctions_Register();
        // The window whose messages a sleep pumps.
        IO_Init();
        OffscreenWindow_Open("Sleep");
    }
    void TearDown() override
    {
        Timing_SetSource(nullptr);
        Timing_SetSleepRoutine(nullptr);
        BuiltinFunction_FreeAll();
        OffscreenWindow_Close();
        IO_End();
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
        // A key the window holds for the next pump.
        Window_Pump();
        IO_Clear();
        OffscreenWindow_PushKey(SDLK_a, SDL_SCANCODE_A);
        EXPECT_EQ(Call("sleep", c.args), -99) << "no result";
        EXPECT_GE(SleepClock::now - before, c.slept);
        EXPECT_LE(SleepClock::now - before, c.most);
        if (c.most == 0)
            EXPECT_EQ(IO_Pending.keyPressed['A'], 0) << "no wait pumps nothing";
        else
            EXPECT_EQ(IO_Pending.keyPressed['A'], 1) << "the window answers while the game sleeps";
    }
}

TEST_F(SleepBuiltins, TransitionsAnswerMinusOne)
{
    EXPECT_EQ(Call("transition_define", {1, 2}), -1);
    EXPECT_EQ(Call("transition_exists", {1}), -1);
    EXPECT_EQ(Call("transition_exists", {}), -1);
}

}  // namespace
