// The gesture settings' built-ins read back what they set, times in
// seconds; the event codes of the instance and global forms.
#include <gtest/gtest.h>

#include "platform/Gestures.h"
#include "platform/BuiltinCall.h"
#include "vm/BuiltinFunction.h"

namespace {

TEST(GesturesTest, SettingsReadBackAndEventCodes)
{
    // CallBuiltin finds the functions by name, so registration comes before the loop; the event
    // code checks at the end are direct calls and can follow BuiltinFunction_FreeAll.
    Gestures_RegisterFunctions();
    struct Case {
        const char* set;
        const char* get;
        double value;
    };
    const Case kCases[] = {
        {"gesture_double_tap_time", "gesture_get_double_tap_time", 0.3},
        {"gesture_drag_time", "gesture_get_drag_time", 0.25},
        {"gesture_rotate_time", "gesture_get_rotate_time", 1.5},
        {"gesture_drag_distance", "gesture_get_drag_distance", 0.5},
        {"gesture_flick_speed", "gesture_get_flick_speed", 3.0},
        {"gesture_pinch_angle_away", "gesture_get_pinch_angle_away", 30.0},
        {"gesture_tap_count", "gesture_get_tap_count", 0.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.set);
        // The settings outlive each call, so the old value is kept and put back; the flick speed
        // check after the loop relies on this.
        const double before = CallBuiltin(c.get, {});
        EXPECT_EQ(CallBuiltin(c.set, {c.value}), -99) << "the setters leave the result";
        // 0.3 passes only if the setting keeps double precision; a trip through float would be off
        // by about 1e-8.
        EXPECT_DOUBLE_EQ(CallBuiltin(c.get, {}), c.value);
        CallBuiltin(c.set, {before});
        EXPECT_DOUBLE_EQ(CallBuiltin(c.get, {}), before);
    }
    // A setter called without its argument changes nothing.
    CallBuiltin("gesture_flick_speed", {});
    // Flick speed went to 3.0 in the loop and back to 2.0; a missing argument read as zero would
    // show here.
    EXPECT_DOUBLE_EQ(CallBuiltin("gesture_get_flick_speed", {}), 2.0);
    BuiltinFunction_FreeAll();

    EXPECT_EQ(GestureEvent_Code(GESTURE_FLICK, false), 5);
    EXPECT_EQ(GestureEvent_Code(GESTURE_TAP, true), 64);
    // Event numbers outside the known range, above or below, give -1 instead of a code.
    EXPECT_EQ(GestureEvent_Code(13, false), -1);
    EXPECT_EQ(GestureEvent_Code(-1, true), -1);
}

}  // namespace
