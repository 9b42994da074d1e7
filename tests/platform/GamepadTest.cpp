// The pad slots and the gamepad built-ins over a fake host (no pad hardware
// exists here): standard pads in slots 0..3 read through the script's pad
// constants, generic controllers in the pool slots read raw or through a
// mapping, the value rules (threshold, dead zone, halves of axes, hats),
// connection events, and what invalid slots and short calls answer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/Header.h"
#include "ConsoleTestSupport.h"
#include "SaveAreaFolders.h"
#include "console/Console.h"
#include "ds/DsContainers.h"
#include "ds/DsHelpers.h"
#include "ds/DsTables.h"
#include "platform/Gamepad.h"
#include "platform/GamepadFunctions.h"
#include "platform/GamepadMapping.h"
#include "platform/Window.h"
#include "vm/BuiltinFunction.h"
#include "vm/RunnerState.h"
#include "vm/ScriptValue.h"

namespace {

// The fake host: four standard users and a list of controllers.
struct FakeUser {
    // Tests flip this to plug a pad in or pull it out; both query calls of the fake answer with
    // it.
    bool present = false;
    HostPadState state;
    int subtype = HOST_PAD_SUBTYPE_GAMEPAD;
    // The motor levels of the latest send, in the host's 16-bit scale where 65535 is full
    // strength.
    uint16_t left = 0, right = 0;
    // Counting the sends tells a pad that is no longer served from one that is sent the same
    // levels again.
    int vibrationSends = 0;
};
// A controller as the listing shows it, together with what a read of it gives. The state is handed
// out only while code is HOST_JOYSTICK_OK, so a test makes reads fail by changing code.
struct FakeDevice {
    HostJoystickInfo info;
    HostJoystickState state;
    uint32_t code = HOST_JOYSTICK_OK;
};
// Each switch makes one step of the start-up fail: loading the standard pad interface, starting
// the controller interface, or listing the controllers.
struct FakeHost {
    bool padLoads = true;
    bool joystickStarts = true;
    bool listingFails = false;
    FakeUser users[HOST_PAD_USERS];
    // The order here is the order of the listing, and it decides which slot a controller gets.
    std::vector<FakeDevice> devices;
    // Instances that the pad code gave back, in order, so that a test can see that an unplugged
    // controller was let go.
    std::vector<int32_t> released;
};
// The host table holds plain function pointers, whose lambdas cannot capture anything, so their
// state has to be global.
FakeHost g_host;

// The entries are matched by position, so they must keep the order of the members of
// HostGamepadApi: load, state, subtype and vibration for the standard pads, then start, listing,
// read and release for controllers, and the shutdown last.
const HostGamepadApi kFake = {
    [] { return g_host.padLoads; },
    [](int user, HostPadState* out) {
        // An absent user fails the call and leaves the caller's state untouched.
        if (!g_host.users[user].present)
            return false;
        *out = g_host.users[user].state;
        return true;
    },
    [](int user, int* subtype) {
        *subtype = g_host.users[user].subtype;
        return g_host.users[user].present;
    },
    [](int user, uint16_t left, uint16_t right) {
        g_host.users[user].left = left;
        g_host.users[user].right = right;
        ++g_host.users[user].vibrationSends;
    },
    [] { return g_host.joystickStarts; },
    [](HostJoystickInfo* out, int max) {
        // A negative count marks a listing that failed, as opposed to 0 for one that found
        // nothing.
        if (g_host.listingFails)
            return -1;
        int n = 0;
        for (const FakeDevice& d : g_host.devices) {
            // Controllers beyond the caller's room are dropped, so the count returned does not
            // exceed max.
            if (n < max)
                out[n++] = d.info;
        }
        return n;
    },
    [](int32_t instance, HostJoystickState* out) {
        for (const FakeDevice& d : g_host.devices) {
            if (d.info.instance == instance) {
                // On any other code the output is left as it was, and the caller has the code
                // alone to go by.
                if (d.code == HOST_JOYSTICK_OK)
                    *out = d.state;
                return d.code;
            }
        }
        // A controller that a test has taken out of the list reads as gone.
        return HOST_JOYSTICK_GONE;
    },
    [](int32_t instance) { g_host.released.push_back(instance); },
    [] {},
};

// Builds a controller whose state is still at its defaults. guidHex must hold at least 32 hex
// digits, two for each byte of the GUID.
FakeDevice Device(int32_t instance, const char* guidHex, int buttons, int axes, int hats)
{
    FakeDevice d;
    d.info.instance = instance;
    for (int i = 0; i < 16; ++i) {
        unsigned byte = 0;
        sscanf(guidHex + 2 * i, "%2x", &byte);
        d.info.productGuid[i] = static_cast<uint8_t>(byte);
    }
    // The two names differ on purpose: the description built-in shows the product name, and the
    // lost-device message shows the instance name.
    snprintf(d.info.instanceName, sizeof d.info.instanceName, "Device %d", instance);
    snprintf(d.info.productName, sizeof d.info.productName, "Product %d", instance);
    d.info.buttons = buttons;
    d.info.axes = axes;
    d.info.hats = hats;
    return d;
}

// No built-in mapping line has this GUID, so a controller with it starts without a mapping and
// reads its raw layout.
constexpr const char* kUnknownGuid = "0102030405060708090a0b0c0d0e0f10";

struct Event {
    std::string type;
    double slot;
};
// Global because the event poster is a plain function without a context argument.
std::vector<Event> g_events;

// Stands in for the event queue: it looks up the map by its id, copies the type and the slot into
// g_events and destroys the map. It returns void because ASSERT_NE leaves the function with a
// plain return.
void RecordEvent(int32_t mapId, int32_t kind)
{
    EXPECT_EQ(kind, 75);
    CDS_Map* map = DsMap_GetById(mapId);
    ASSERT_NE(map, nullptr);
    ScriptValue key;
    MakeStringValue(&key, "event_type");
    const CDS_MapEntry* type = map->Find(&key);
    // The key is needed for the lookup alone; its text is released before the variable takes the
    // next key.
    ReleaseValue(&key);
    MakeStringValue(&key, "pad_index");
    const CDS_MapEntry* slot = map->Find(&key);
    ReleaseValue(&key);
    ASSERT_NE(type, nullptr);
    ASSERT_NE(slot, nullptr);
    // The entries lie inside the map, so their contents are copied before the map is destroyed.
    g_events.push_back({StringValueText(&type->value), slot->value.real});
    DsMap_Destroy(mapId);
}

// Puts the fake host, the capturing consoles and the event recorder in place of the real ones and
// restores the globals afterwards. A test fills g_host first and then calls Start, whose first
// poll already reads what was filled in.
class GamepadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pads' built-ins are registered into an empty table, whatever
        // an earlier test of this process left registered.
        BuiltinFunction_FreeAll();
        g_host = FakeHost();
        g_events.clear();
        m_flags = Header.gameOptionFlags;
        // Bit 2 of the option flags lets the standard pads be used; with the flags at 0, slot 0
        // stays unconnected even with a pad present.
        Header.gameOptionFlags = 1ull << 2;
        m_debug = DebugConsole;
        m_release = ReleaseConsole;
        DebugConsole = &debug;
        ReleaseConsole = &release;
        Gamepad_SetHost(&kFake);
        // The standard pads are read while the window has the focus.
        m_focus = MainWindow.focus;
        m_offscreen = MainWindow.offscreen;
        m_headless = Headless;
        MainWindow.focus = true;
        MainWindow.offscreen = false;
        Headless = false;
        Gamepad_SetEventPoster(RecordEvent);
    }
    void TearDown() override
    {
        // The pads are shut down while the fake host they were opened through is still set; the
        // host is taken away further down.
        Gamepad_Shutdown();
        GamepadMapping_FreeAll();
        BuiltinFunction_FreeAll();
        Gamepad_SetEventPoster(nullptr);
        MainWindow.focus = m_focus;
        MainWindow.offscreen = m_offscreen;
        Headless = m_headless;
        Gamepad_SetHost(nullptr);
        Header.gameOptionFlags = m_flags;
        DebugConsole = m_debug;
        ReleaseConsole = m_release;
    }

    // Registration, window creation and the first poll, as at start-up.
    void Start(bool noDirectInput = false)
    {
        GamepadFunctions_Register();
        // The pool has to exist before Gamepad_Init, because listed controllers get their pads
        // from it.
        DirectInput_CreatePool();
        Gamepad_Init(noDirectInput);
        Gamepad_Poll();
    }

    // Calls a built-in by name with numbers or texts; the result starts as
    // the number -99.
    static ScriptValue CallValue(const char* name, std::initializer_list<ScriptValue> args)
    {
        int32_t id = -1;
        ScriptValue result;
        result.kind = KIND_NUMBER;
        result.flags = 0;
        // A value that the tested built-ins do not answer with, so a built-in that writes 0 can be
        // told from one that leaves the result alone.
        result.real = -99;
        EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
        // EXPECT_TRUE does not stop the function, so an unknown name returns here instead of going
        // on with the id -1.
        if (id < 0)
            return result;
        const char* registered = nullptr;
        BuiltinRoutine routine = nullptr;
        int32_t count = 0, flag = 0;
        BuiltinFunction_GetInfo(id, &registered, &routine, &count, &flag);
        // The routine needs values it may write to, while the list is constant. The copies share
        // the texts of the originals and are released after the call, so a text passed in is used
        // up and the caller must not release it or pass it again.
        std::vector<ScriptValue> values(args);
        routine(&result, nullptr, nullptr, static_cast<int>(values.size()), values.data());
        for (ScriptValue& v : values)
            ReleaseValue(&v);
        return result;
    }
    // The same call for numbers alone. Nothing is released, because a number holds no text, and
    // only the numeric part of the result comes back.
    static double Call(const char* name, std::initializer_list<double> args)
    {
        std::vector<ScriptValue> values;
        for (double a : args)
            values.push_back(Number(a));
        int32_t id = -1;
        ScriptValue result;
        result.kind = KIND_NUMBER;
        result.flags = 0;
        result.real = -99;
        EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
        if (id < 0)
            return -99;
        const char* registered = nullptr;
        BuiltinRoutine routine = nullptr;
        int32_t count = 0, flag = 0;
        BuiltinFunction_GetInfo(id, &registered, &routine, &count, &flag);
        routine(&result, nullptr, nullptr, static_cast<int>(values.size()), values.data());
        return result.real;
    }
    static std::string CallText(const char* name, std::initializer_list<ScriptValue> args)
    {
        ScriptValue result = CallValue(name, args);
        // A result of another kind becomes a marker text, so that it cannot pass for an empty
        // answer. The text is copied before the result is released.
        std::string text = result.kind == KIND_STRING ? StringValueText(&result) : "<not a string>";
        ReleaseValue(&result);
        return text;
    }
    static ScriptValue Number(double v)
    {
        ScriptValue value;
        value.kind = KIND_NUMBER;
        value.flags = 0;
        value.real = v;
        return value;
    }
    // The value returned holds a text that must be released; passing it to CallValue or CallText
    // does that.
    static ScriptValue Text(const char* text)
    {
        ScriptValue value;
        value.kind = KIND_UNDEFINED;
        value.flags = 0;
        MakeStringValue(&value, text);
        return value;
    }

    // These outlive TearDown, which puts the old console pointers back, so the globals do not
    // point at destroyed consoles.
    CaptureConsole debug, release;

private:
    uint64_t m_flags = 0;
    bool m_focus = false;
    bool m_offscreen = false;
    bool m_headless = false;
    tagIConsole* m_debug = nullptr;
    tagIConsole* m_release = nullptr;
};

// The script's constants all have 0x8000 set, as in 32769 = 0x8001, which keeps them apart from
// small raw indices such as 12 or 16.
constexpr double kFace1 = 32769, kFace2 = 32770, kShoulderLB = 32775, kSelect = 32777, kStart = 32778, kPadUp = 32781;
constexpr double kAxisLH = 32785, kAxisLV = 32786, kAxisRH = 32787, kAxisRV = 32788;

TEST_F(GamepadTest, RegistersTheBuiltinsInOrder)
{
    GamepadFunctions_Register();
    // The names and the counts below are parallel and follow the order of registration. The ids
    // start at 0 because SetUp emptied the table, so a built-in added in the middle moves all
    // those after it.
    const char* const names[] = {"gamepad_is_supported",
                                 "gamepad_get_device_count",
                                 "gamepad_is_connected",
                                 "gamepad_get_description",
                                 "gamepad_get_button_threshold",
                                 "gamepad_set_button_threshold",
                                 "gamepad_get_axis_deadzone",
                                 "gamepad_set_axis_deadzone",
                                 "gamepad_button_count",
                                 "gamepad_axis_count",
                                 "gamepad_hat_count",
                                 "gamepad_button_check",
                                 "gamepad_button_check_pressed",
                                 "gamepad_button_check_released",
                                 "gamepad_button_value",
                                 "gamepad_axis_value",
                                 "gamepad_hat_value",
                                 "gamepad_set_vibration",
                                 "gamepad_set_color",
                                 "gamepad_set_colour",
                                 "gamepad_get_guid",
                                 "gamepad_get_mapping",
                                 "gamepad_remove_mapping",
                                 "gamepad_test_mapping",
                                 "gamepad_add_hardware_mapping_from_string",
                                 "gamepad_add_hardware_mapping_from_file",
                                 "gamepad_get_hardware_mappings"};
    const int counts[] = {0, 0, 1, 1, 1, 2, 1, 2, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 2, 2, 1, 1, 1, 2, 1, 1, 0};
    for (int i = 0; i < 27; ++i) {
        const char* name = nullptr;
        BuiltinRoutine routine = nullptr;
        int32_t count = 0, flag = 0;
        BuiltinFunction_GetInfo(i, &name, &routine, &count, &flag);
        ASSERT_NE(name, nullptr) << i;
        EXPECT_STREQ(name, names[i]);
        EXPECT_EQ(count, counts[i]) << names[i];
        EXPECT_EQ(flag, 1) << names[i];
    }
}

TEST_F(GamepadTest, StandardPadReadsThroughTheConstants)
{
    g_host.users[0].present = true;
    // A reference into the global fake, so later writes through it change what the next poll
    // reads.
    HostPadState& pad = g_host.users[0].state;
    pad.buttons = HOST_PAD_A | HOST_PAD_START;
    // Stick values are divided by 32768: -24576 gives -0.75 and 16384 gives 0.5. Full deflection
    // at 32767 falls just short of 1, which is why those checks use a tolerance.
    pad.thumbLX = -24576;  // -0.75
    pad.thumbLY = 32767;   // pushed fully up
    pad.thumbRX = 16384;
    pad.thumbRY = -16384;
    Start();
    struct Case {
        double button;
        double down;
    };
    // The index 12 is a raw one and is down as well, so both ways of naming a button reach the
    // same state.
    for (const Case& c :
         {Case{kFace1, 1}, Case{12, 1}, Case{kStart, 1}, Case{kFace2, 0}, Case{kPadUp, 0}, Case{32799, 0}})
        EXPECT_EQ(Call("gamepad_button_check", {0, c.button}), c.down) << c.button;
    EXPECT_DOUBLE_EQ(Call("gamepad_axis_value", {0, kAxisLH}), -0.75);
    EXPECT_NEAR(Call("gamepad_axis_value", {0, kAxisLV}), -1.0, 1e-4) << "up reads negative";
    EXPECT_DOUBLE_EQ(Call("gamepad_axis_value", {0, kAxisRH}), 0.5);
    // The raw value is -0.5; the constants for the vertical axes turn the sign, the horizontal
    // ones do not.
    EXPECT_DOUBLE_EQ(Call("gamepad_axis_value", {0, kAxisRV}), 0.5);
    EXPECT_NEAR(Call("gamepad_axis_value", {0, 1}), 1.0, 1e-4) << "a raw axis is not inverted";
    EXPECT_EQ(Call("gamepad_axis_value", {0, 32800}), -0.75) << "another constant reads axis 0";
    EXPECT_EQ(Call("gamepad_is_connected", {0}), 1);
    EXPECT_EQ(CallText("gamepad_get_description", {Number(0)}), "XInput STANDARD GAMEPAD");
    EXPECT_EQ(CallText("gamepad_get_guid", {Number(0)}), "none");
    EXPECT_EQ(Call("gamepad_button_count", {0}), 16);
    EXPECT_EQ(Call("gamepad_axis_count", {0}), 4);
    // The first poll finds the pad and posts exactly one event for it.
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].type, "gamepad discovered");
    EXPECT_EQ(g_events[0].slot, 0);
}

TEST_F(GamepadTest, PressedAndReleasedAreEdgesBetweenSteps)
{
    g_host.users[0].present = true;
    Start();
    HostPadState& pad = g_host.users[0].state;
    pad.buttons = HOST_PAD_B;
    // Setting the buttons in the fake has no effect until a poll. Pressed means up at the poll
    // before and down at this one, so a second poll with the button held ends it.
    Gamepad_Poll();
    EXPECT_EQ(Call("gamepad_button_check_pressed", {0, kFace2}), 1);
    EXPECT_EQ(Call("gamepad_button_check_released", {0, kFace2}), 0);
    Gamepad_Poll();
    EXPECT_EQ(Call("gamepad_button_check_pressed", {0, kFace2}), 0) << "held, not pressed again";
    pad.buttons = 0;
    Gamepad_Poll();
    EXPECT_EQ(Call("gamepad_button_check_released", {0, kFace2}), 1);
    Gamepad_Poll();
    EXPECT_EQ(Call("gamepad_button_check_released", {0, kFace2}), 0) << "released lasts one step";
    // The triggers are values: 100/256 is below the threshold, 200/256 above.
    pad.leftTrigger = 100;
    Gamepad_Poll();
    EXPECT_EQ(Call("gamepad_button_check", {0, kShoulderLB}), 0);
    EXPECT_DOUBLE_EQ(Call("gamepad_button_value", {0, kShoulderLB}), 100.0 / 256.0);
    pad.leftTrigger = 200;
    Gamepad_Poll();
    EXPECT_EQ(Call("gamepad_button_check_pressed", {0, kShoulderLB}), 1);
    // A raised threshold holds the trigger up.
    EXPECT_EQ(Call("gamepad_set_button_threshold", {0, 0.9}), 0);
    // Compared as float because 0.9 has no exact binary form and may come back rounded to single
    // precision.
    EXPECT_FLOAT_EQ(static_cast<float>(Call("gamepad_get_button_threshold", {0})), 0.9f);
    // No poll lies between the new threshold and this check, so the level is applied when the
    // button is read: 0.78125 is under 0.9.
    EXPECT_EQ(Call("gamepad_button_check", {0, kShoulderLB}), 0);
}

TEST_F(GamepadTest, InvalidSlotsAndShortCallsAnswerTheirDefaults)
{
    g_host.users[0].present = true;
    // Slot 0 has a button held, so a bad slot that was wrongly turned into slot 0 would answer 1
    // in the checks below.
    g_host.users[0].state.buttons = HOST_PAD_A;
    Start();
    // 12 is the first number past the table, whose valid slots run from 0 to 11.
    for (double slot : {-1.0, 12.0, 99.0}) {
        for (const char* name : {"gamepad_is_connected", "gamepad_get_button_threshold", "gamepad_button_count",
                                 "gamepad_axis_count", "gamepad_get_axis_deadzone"})
            EXPECT_EQ(Call(name, {slot}), 0) << name << " " << slot;
        for (const char* name :
             {"gamepad_button_check", "gamepad_button_check_released", "gamepad_axis_value", "gamepad_button_value"})
            EXPECT_EQ(Call(name, {slot, kFace1}), 0) << name << " " << slot;
        EXPECT_EQ(Call("gamepad_hat_count", {slot}), -99) << "left as preset";
        EXPECT_EQ(Call("gamepad_hat_value", {slot, 0}), -99) << "left as preset";
        EXPECT_EQ(CallText("gamepad_get_guid", {Number(slot)}), "device index out of range");
        EXPECT_EQ(CallText("gamepad_get_mapping", {Number(slot)}), "device index out of range");
        EXPECT_EQ(CallText("gamepad_get_description", {Number(slot)}), "");
    }
    EXPECT_EQ(Call("gamepad_button_check", {1, kFace1}), 0) << "an empty slot";
    EXPECT_EQ(Call("gamepad_button_count", {1}), 0) << "an empty slot has no buttons";
    // Calls with fewer arguments than registered read nothing past them.
    EXPECT_EQ(Call("gamepad_button_check", {0}), 0);
    EXPECT_EQ(Call("gamepad_axis_value", {0}), 0);
    EXPECT_EQ(Call("gamepad_is_connected", {}), 0);
    EXPECT_EQ(Call("gamepad_set_vibration", {0, 1}), 0);
    EXPECT_EQ(Call("gamepad_set_button_threshold", {0}), 0);
    EXPECT_EQ(CallText("gamepad_get_guid", {}), "device index out of range");
    EXPECT_EQ(Call("gamepad_add_hardware_mapping_from_file", {}), 0);
    // The short call to gamepad_set_button_threshold above changed nothing, so the starting level
    // is still there.
    EXPECT_FLOAT_EQ(static_cast<float>(Call("gamepad_get_button_threshold", {0})), 0.5f);
}

TEST_F(GamepadTest, SlotTableSizeFollowsTheBackEnds)
{
    struct Case {
        bool noDirectInput;
        bool joystickStarts;
        bool listingFails;
        double count;
    };
    // The four standard users and the eight pads of the pool make 12; without the pool 4 are left.
    const Case cases[] = {
        {false, true, false, 12},
        {true, true, false, 4},
        {false, false, false, 12},  // no controller interface: its slots stay empty
        {false, true, true, 0},     // the listing failed: no table at all
    };
    for (const Case& c : cases) {
        g_host.joystickStarts = c.joystickStarts;
        g_host.listingFails = c.listingFails;
        Start(c.noDirectInput);
        EXPECT_EQ(Call("gamepad_get_device_count", {}), c.count) << c.noDirectInput << c.listingFails;
        // Support depends on the standard pad interface alone, so the answer is 1 even where the
        // table has no slots.
        EXPECT_EQ(Call("gamepad_is_supported", {}), 1);
        // Start registers the built-ins and fills the mapping list again, so each round has to
        // take down everything the one before it set up.
        Gamepad_Shutdown();
        GamepadMapping_FreeAll();
        BuiltinFunction_FreeAll();
    }
}

TEST_F(GamepadTest, DeadZoneShapesAxisValues)
{
    // The only controller takes the first pool slot, which is slot 4.
    FakeDevice device = Device(7, kUnknownGuid, 4, 3, 0);
    g_host.devices.push_back(device);
    Start();
    struct Case {
        double deadZone;
        int raw;
        double value;
    };
    // Raw axes run from -1000 to 1000. Beyond the dead zone the rest is stretched over the full
    // range: 625 with 0.25 gives (0.625 - 0.25) / (1 - 0.25) = 0.5, and 200 lies inside it and
    // gives 0. A dead zone of 1 would leave nothing to divide by, yet full deflection still reads
    // as 1 or -1.
    const Case cases[] = {
        {0, 200, 0.2},      {0.25, 200, 0}, {0.25, 625, 0.5}, {0.25, -1000, -1},
        {0.25, -625, -0.5}, {1, 1000, 1},   {1, -1000, -1},   {1, 300, 0},
    };
    for (const Case& c : cases) {
        // push_back stored a copy, so the change is made in g_host and not in the local device.
        g_host.devices[0].state.axes[1] = c.raw;
        Gamepad_Poll();
        // The dead zone is set after the poll and still shapes the value, so it is applied at the
        // read and the raw value is kept.
        EXPECT_EQ(Call("gamepad_set_axis_deadzone", {4, c.deadZone}), 0);
        EXPECT_NEAR(Call("gamepad_axis_value", {4, 1}), c.value, 1e-6) << c.deadZone << " " << c.raw;
        // With 0x8000 added to the axis number the same axis is read with its sign turned.
        EXPECT_NEAR(Call("gamepad_axis_value", {4, 1 | 0x8000}), c.value == 0 ? 0 : -c.value, 1e-6) << "inverted";
    }
    // The loop used both ends of the range, 0 and 1, and neither counts as outside it.
    EXPECT_EQ(release.text.find("ERROR"), std::string::npos);
    // Levels outside 0..1 are reported and change nothing.
    EXPECT_EQ(Call("gamepad_set_axis_deadzone", {4, 0.5}), 0);
    EXPECT_EQ(Call("gamepad_set_axis_deadzone", {4, 1.5}), 0);
    EXPECT_NE(release.text.find("Axis dead zone is outside the accepted range"), std::string::npos);
    EXPECT_EQ(Call("gamepad_set_button_threshold", {4, -0.1}), 0);
    EXPECT_NE(release.text.find("Button threshold is outside the accepted range"), std::string::npos);
    // The refused 1.5 left the 0.5 set just before it.
    EXPECT_EQ(Call("gamepad_get_axis_deadzone", {4}), 0.5);
    EXPECT_EQ(Call("gamepad_get_button_threshold", {4}), 0.5);
}

TEST_F(GamepadTest, AxesReadAsButtonsByHalfAndButtonsAsAxes)
{
    FakeDevice device = Device(7, kUnknownGuid, 2, 2, 0);
    device.state.axes[0] = -800;
    device.state.axes[1] = 600;
    // A raw button is down when its 0x80 bit is set.
    device.state.buttons[1] = 0x80;
    g_host.devices.push_back(device);
    Start();
    struct Case {
        int index;
        double value;
        double down;
    };
    // In a button index 0x1000 selects an axis, 0x2000 its negative half, and the low bits give
    // its number. Axis 0 at -800 therefore reads 0.8 and down through 0x1000 | 0x2000, and 0
    // through the positive half. An axis that does not exist and a negative index read 0.
    const Case cases[] = {
        {0x1000 | 0, 0, 0},             // positive half of a negative axis
        {0x1000 | 0x2000 | 0, 0.8, 1},  // its negative half
        {0x1000 | 1, 0.6, 1},
        {0x1000 | 0x4000 | 1, 0.6, 1},  // the positive mark changes nothing
        {0x1000 | 0x2000 | 1, 0, 0},
        {0x1000 | 5, 0, 0},  // no such axis
        {-1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Call("gamepad_button_value", {4, static_cast<double>(c.index)}), c.value, 1e-6) << c.index;
        EXPECT_EQ(Call("gamepad_button_check", {4, static_cast<double>(c.index)}), c.down) << c.index;
    }
    EXPECT_EQ(Call("gamepad_axis_value", {4, 0x1000 | 1}), 1) << "button 1 read as an axis";
    // An axis crossing the threshold is pressed once and released once.
    g_host.devices[0].state.axes[1] = 200;
    Gamepad_Poll();
    // The axis went from 0.6 to 0.2, across the threshold of 0.5, so it gets the same edges as a
    // button; 0.9 then presses it again.
    EXPECT_EQ(Call("gamepad_button_check_released", {4, 0x1000 | 1}), 1);
    g_host.devices[0].state.axes[1] = 900;
    Gamepad_Poll();
    EXPECT_EQ(Call("gamepad_button_check_pressed", {4, 0x1000 | 1}), 1);
}

TEST_F(GamepadTest, HatsReadTheirDirectionMasks)
{
    FakeDevice device = Device(7, kUnknownGuid, 0, 0, 2);
    g_host.devices.push_back(device);
    Start();
    struct Case {
        uint32_t pov;
        double mask;
    };
    // Positions are hundredths of a degree clockwise from up, and the mask has 1 for up, 2 for
    // right, 4 for down and 8 for left. 4500 is up and right, 1 | 2 = 3. 35999 is rounded back to
    // up, and both 0xFFFFFFFF and 0xFFFF mean centred.
    const Case cases[] = {{0, 1},     {4500, 3},  {9000, 2},  {13500, 6},      {18000, 4}, {22500, 12},
                          {27000, 8}, {31500, 9}, {35999, 1}, {0xFFFFFFFF, 0}, {0xFFFF, 0}};
    for (const Case& c : cases) {
        g_host.devices[0].state.povs[1] = c.pov;
        Gamepad_Poll();
        EXPECT_EQ(Call("gamepad_hat_value", {4, 1}), c.mask) << c.pov;
    }
    EXPECT_EQ(Call("gamepad_hat_count", {4}), 2);
    // A valid slot with a hat number past its last answers 0, whereas an invalid slot leaves the
    // result unwritten.
    EXPECT_EQ(Call("gamepad_hat_value", {4, 2}), 0) << "no such hat";
}

TEST_F(GamepadTest, MappedControllerReadsTheStandardLayout)
{
    // 12 raw buttons and 4 raw axes; the line binds 10 buttons, all 4 axes,
    // a hat and an axis read as a trigger.
    FakeDevice device = Device(7, kUnknownGuid, 12, 4, 1);
    g_host.devices.push_back(device);
    Start();
    EXPECT_EQ(CallText("gamepad_get_mapping", {Number(4)}), "no mapping");
    EXPECT_EQ(CallText("gamepad_get_description", {Number(4)}), "Product 7");
    EXPECT_EQ(CallText("gamepad_get_guid", {Number(4)}), kUnknownGuid);
    // The line is bound straight to the slot, so its GUID "x" does not have to match the
    // controller.
    CallValue("gamepad_test_mapping",
              {Number(4), Text("x,Test,a:b3,b:b2,x:b1,y:b0,leftshoulder:b4,rightshoulder:b5,guide:b8,start:b9,"
                               "leftstick:b10,back:b11,dpup:h0.1,lefttrigger:a3,leftx:a0,lefty:a1,rightx:a2,"
                               "righty:a3,")});
    EXPECT_EQ(CallText("gamepad_get_mapping", {Number(4)}),
              "x,Test,platform:Windows,a:b3,b:b2,x:b1,y:b0,leftshoulder:b4,rightshoulder:b5,lefttrigger:a3,"
              "guide:b8,start:b9,leftstick:b10,dpup:h0.1,leftx:a0,lefty:a1,rightx:a2,righty:a3,back:b11,");
    HostJoystickState& raw = g_host.devices[0].state;
    raw.buttons[3] = 0x80;  // a
    raw.buttons[8] = 0x80;  // guide
    raw.buttons[6] = 0x80;  // unbound: the second appended button
    // One raw axis feeds two controls. As an axis 500 gives 0.5; as a trigger the range from -1 to
    // 1 is moved to 0 to 1, so (0.5 + 1) / 2 = 0.75.
    raw.axes[3] = 500;      // lefttrigger (0.75 as a button) and righty
    raw.povs[0] = 0;        // up
    Gamepad_Poll();
    // The standard layout takes the indices 0 to 16, which is 17 buttons, and the 2 raw buttons
    // that the line leaves unbound, 6 and 7, follow as 17 and 18.
    EXPECT_EQ(Call("gamepad_button_count", {4}), 19);
    EXPECT_EQ(Call("gamepad_axis_count", {4}), 4);
    EXPECT_EQ(Call("gamepad_hat_value", {4, 0}), 0) << "a mapped pad keeps the hats of its last raw read";
    EXPECT_EQ(Call("gamepad_button_check", {4, kFace1}), 1);
    EXPECT_EQ(Call("gamepad_button_check", {4, kFace2}), 0);
    EXPECT_EQ(Call("gamepad_button_check", {4, kSelect}), 1) << "gp_select reads guide";
    // The hat points up, which is mask 1, and the line binds dpup to h0.1.
    EXPECT_EQ(Call("gamepad_button_check", {4, kPadUp}), 1);
    EXPECT_DOUBLE_EQ(Call("gamepad_button_value", {4, kShoulderLB}), 0.75);
    EXPECT_EQ(Call("gamepad_button_check", {4, 16}), 0) << "back, raw index 16";
    EXPECT_EQ(Call("gamepad_button_check", {4, 17}), 1) << "raw buttons 6 and 7 follow back";
    EXPECT_DOUBLE_EQ(Call("gamepad_axis_value", {4, kAxisRV}), 0.5);
    // Without its mapping the pad reads its raw layout again.
    Call("gamepad_remove_mapping", {4});
    Gamepad_Poll();
    EXPECT_EQ(Call("gamepad_button_count", {4}), 12);
    EXPECT_EQ(Call("gamepad_hat_count", {4}), 1);
    EXPECT_EQ(Call("gamepad_button_check", {4, 32772}), 1) << "raw button 3";
    // A line that cannot be read leaves the pad without a mapping, quietly.
    CallValue("gamepad_test_mapping", {Number(4), Text("nothing")});
    EXPECT_EQ(CallText("gamepad_get_mapping", {Number(4)}), "no mapping");
}

// The SDL stand-in on this machine, where no pad is attached: both halves
// start and list nothing.
TEST(GamepadSdlHost, StartsAndListsNothingWithoutPads)
{
    // This test uses the real host table directly, without the fixture, so nothing of the fake
    // takes part.
    const HostGamepadApi* api = HostGamepad_Sdl();
    ASSERT_TRUE(api->padLoad());
    HostPadState state;
    for (int user = 0; user < HOST_PAD_USERS; ++user)
        EXPECT_FALSE(api->padGetState(user, &state)) << user;
    ASSERT_TRUE(api->joystickStart());
    HostJoystickInfo found[4];
    EXPECT_EQ(api->joystickEnumerate(found, 4), 0);
    HostJoystickState raw;
    // No controller with this instance was listed or opened, so the read answers gone.
    EXPECT_EQ(api->joystickRead(12345, &raw), HOST_JOYSTICK_GONE);
    api->shutdown();
    // Started again after a game's end, as the next game does.
    ASSERT_TRUE(api->padLoad());
    ASSERT_TRUE(api->joystickStart());
    EXPECT_EQ(api->joystickEnumerate(found, 4), 0);
    HostGamepad_StopSdl();
}

TEST_F(GamepadTest, DatabaseRecordsNameAndMapAControllerWhenItGetsItsPad)
{
    // This GUID is in the built-in database, so the controller is named after its record and not
    // by its product name.
    g_host.devices.push_back(Device(1, "ff113133000000000000504944564944", 10, 5, 1));
    Start();
    EXPECT_EQ(CallText("gamepad_get_description", {Number(4)}), "Gembird JPD-DualForce");
    EXPECT_NE(release.text.find("checking for mapping for ff113133000000000000504944564944 on 0\n"), std::string::npos);
    // A record added later reaches only devices found afterwards.
    CallValue("gamepad_add_hardware_mapping_from_string", {Text("0102030405060708090a0b0c0d0e0f10,Late Pad,a:b1,")});
    // The list is written newest first, so the record just added leads. The first 60 characters
    // end right after the "a" of its first control.
    EXPECT_EQ(CallText("gamepad_get_hardware_mappings", {}).substr(0, 60),
              "0102030405060708090a0b0c0d0e0f10,Late Pad,platform:Windows,a");
    g_host.devices.push_back(Device(2, kUnknownGuid, 2, 0, 0));
    // A poll alone does not look for new controllers; the notice of a device change makes the
    // listing run again.
    Gamepad_OnDeviceChange();
    Gamepad_Poll();
    EXPECT_EQ(CallText("gamepad_get_description", {Number(5)}), "Late Pad");
    EXPECT_EQ(CallText("gamepad_get_description", {Number(4)}), "Gembird JPD-DualForce");
    CallValue("gamepad_add_hardware_mapping_from_string", {Text("only,one comma")});
    // From the script a bad line is reported on the release console, while
    // GamepadMapping_ParseText reports its bad lines on the debug console.
    EXPECT_NE(release.text.find("Unable to parse mapping string - only,one comma\n"), std::string::npos);
}

TEST_F(GamepadTest, ControllersComeAndGoThroughThePool)
{
    // Listed first: the last device takes pool pad 0 (slot 4).
    g_host.devices.push_back(Device(1, kUnknownGuid, 2, 0, 0));
    g_host.devices.push_back(Device(2, kUnknownGuid, 2, 0, 0));
    Start();
    EXPECT_EQ(CallText("gamepad_get_description", {Number(4)}), "Product 2");
    EXPECT_EQ(CallText("gamepad_get_description", {Number(5)}), "Product 1");
    ASSERT_EQ(g_events.size(), 2u);
    // Cleared so that the list of expected events below starts with the failed read.
    g_events.clear();

    // A failed read disconnects the pad until its next good read.
    g_host.devices[1].code = 0x80004005u;
    Gamepad_Poll();
    EXPECT_NE(release.text.find("Lost device -> Device 2 - 80004005\n"), std::string::npos);
    EXPECT_EQ(Call("gamepad_is_connected", {4}), 0);
    // Busy changes nothing in either direction: the pad was disconnected by the failed read and
    // remains so, and no event is posted.
    g_host.devices[1].code = HOST_JOYSTICK_BUSY;
    Gamepad_Poll();
    EXPECT_EQ(Call("gamepad_is_connected", {4}), 0) << "a busy device stays as it was";
    g_host.devices[1].code = HOST_JOYSTICK_OK;
    Gamepad_Poll();
    EXPECT_EQ(Call("gamepad_is_connected", {4}), 1);

    // Unplugged: lost, its pad back on the pool; plugged again: the pad on
    // top, discovered at its first read.
    g_host.devices.pop_back();
    Gamepad_OnDeviceChange();
    Gamepad_Poll();
    EXPECT_EQ(Call("gamepad_is_connected", {4}), 0);
    EXPECT_EQ(CallText("gamepad_get_description", {Number(4)}), "");
    // Only the unplugged instance is given back. The failed read earlier released nothing, because
    // that controller was still listed.
    ASSERT_EQ(g_host.released.size(), 1u);
    EXPECT_EQ(g_host.released[0], 2);
    g_host.devices.push_back(Device(3, kUnknownGuid, 2, 0, 0));
    Gamepad_OnDeviceChange();
    Gamepad_Poll();
    EXPECT_EQ(CallText("gamepad_get_description", {Number(4)}), "Product 3");
    // The failed read, the recovery, the unplugging and the new controller give one event each.
    const std::vector<std::pair<std::string, double>> expected = {
        {"gamepad lost", 4}, {"gamepad discovered", 4}, {"gamepad lost", 4}, {"gamepad discovered", 4}};
    ASSERT_EQ(g_events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(g_events[i].type, expected[i].first) << i;
        EXPECT_EQ(g_events[i].slot, expected[i].second) << i;
    }
    g_events.clear();
    // Posts a discovered event for each connected pad again, although nothing has changed since
    // the last poll.
    Gamepad_PostDiscoveredEvents();
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].slot, 4);
    EXPECT_EQ(g_events[1].slot, 5);
}

TEST_F(GamepadTest, NinthControllerGetsNoPad)
{
    // The pool has eight pads and hands them out from the end of the listing: device 8 gets slot
    // 4, device 1 gets slot 11, and device 0 finds none left.
    for (int i = 0; i < 9; ++i)
        g_host.devices.push_back(Device(i, kUnknownGuid, 1, 0, 0));
    Start();
    for (int slot = 4; slot < 12; ++slot)
        EXPECT_EQ(Call("gamepad_is_connected", {static_cast<double>(slot)}), 1) << slot;
    EXPECT_EQ(CallText("gamepad_get_description", {Number(4)}), "Product 8");
    EXPECT_EQ(CallText("gamepad_get_description", {Number(11)}), "Product 1") << "device 0 was left out";
}

TEST_F(GamepadTest, StandardPadsComeAndGoAndVibrate)
{
    g_host.users[2].present = true;
    g_host.users[2].subtype = 8;
    Start();
    EXPECT_EQ(CallText("gamepad_get_description", {Number(2)}), "XInput DRUM KIT");
    // 0.5 becomes 0.5 * 65535 = 32767.5, cut to 32767, and 3 is limited to 1 and becomes 65535.
    // The fake receives the levels by the next poll.
    EXPECT_EQ(Call("gamepad_set_vibration", {2, 0.5, 3}), 0);
    Gamepad_Poll();
    EXPECT_EQ(g_host.users[2].left, 32767);
    EXPECT_EQ(g_host.users[2].right, 65535) << "levels are clamped to 1";
    // A pad that stops answering is lost at the next poll.
    g_host.users[2].present = false;
    Gamepad_Poll();
    EXPECT_EQ(Call("gamepad_is_connected", {2}), 0);
    EXPECT_EQ(CallText("gamepad_get_description", {Number(2)}), "");
    // The count is taken after the poll that lost the pad, so any further send would show up as a
    // difference.
    const int sends = g_host.users[2].vibrationSends;
    Gamepad_Poll();
    EXPECT_EQ(g_host.users[2].vibrationSends, sends) << "a lost pad is not read until a device change";
    g_host.users[2].present = true;
    // Being present again is not enough; the device change makes the lost slot be tried again.
    Gamepad_OnDeviceChange();
    Gamepad_Poll();
    EXPECT_EQ(Call("gamepad_is_connected", {2}), 1);
    ASSERT_EQ(g_events.size(), 3u);
    EXPECT_EQ(g_events[1].type, "gamepad lost");
    EXPECT_EQ(g_events[1].slot, 2);
}

TEST_F(GamepadTest, StandardPadsNeedTheOptionBitAndTheActiveWindow)
{
    g_host.users[0].present = true;
    Header.gameOptionFlags = 0;
    Start();
    EXPECT_EQ(Call("gamepad_is_connected", {0}), 0);
    // The option bit was off for the first start, so the pads are taken down fully and started
    // again with the bit set.
    Gamepad_Shutdown();
    GamepadMapping_FreeAll();
    BuiltinFunction_FreeAll();

    Header.gameOptionFlags = 1ull << 2;
    Start();
    // The button goes down after Start and before the focus is lost, so it would read as 1 if the
    // next poll still read the pad.
    g_host.users[0].state.buttons = HOST_PAD_A;
    MainWindow.focus = false;
    Gamepad_Poll();
    EXPECT_EQ(Call("gamepad_button_check", {0, kFace1}), 0) << "not read while another window is active";
}

TEST_F(GamepadTest, MissingStandardInterfaceIsReportedOnce)
{
    g_host.padLoads = false;
    g_host.users[0].present = true;
    g_host.devices.push_back(Device(1, kUnknownGuid, 1, 0, 0));
    // Without a mapping the constant for the first face button reads raw button 0.
    g_host.devices[0].state.buttons[0] = 0x80;
    Start();
    EXPECT_EQ(Call("gamepad_is_supported", {}), 0);
    EXPECT_EQ(Call("gamepad_button_check", {0, kFace1}), 0);
    EXPECT_EQ(Call("gamepad_button_check", {4, kFace1}), 1) << "controllers still answer";
    // Start and the calls after it write this line once, not at each poll.
    EXPECT_EQ(debug.text, "!!!!! xinput1_3.dll not found. Gamepad support disabled\n");
    // The colour built-ins only write their line.
    debug.text.clear();
    EXPECT_EQ(Call("gamepad_set_colour", {0, 255}), 0);
    EXPECT_EQ(Call("gamepad_set_color", {99, 255}), 0);
    // There is one line for two calls: the one with the invalid slot 99 writes nothing.
    EXPECT_EQ(debug.text, "setting pad color to 0x10000ff\n");
}

TEST_F(GamepadTest, MappingFileComesFromTheSaveAreaOrTheGameFolder)
{
    const SaveAreaFolders here;
    Start();
    EXPECT_EQ(Call("gamepad_add_hardware_mapping_from_file", {}), 0);
    ScriptValue missing = Text("no_such_mapping_file.txt");
    EXPECT_EQ(CallValue("gamepad_add_hardware_mapping_from_file", {missing}).real, 0);
    // A name that leads out of the folder with ".." is answered with 0, like a missing file.
    ScriptValue escaping = Text("../escape.txt");
    EXPECT_EQ(CallValue("gamepad_add_hardware_mapping_from_file", {escaping}).real, 0);
    const char* name = "gamepad_mapping_test_file.txt";
    // Binary mode writes the "\r\n" ends unchanged, so the reader has to deal with them.
    FILE* file = fopen(name, "wb");
    ASSERT_NE(file, nullptr);
    fputs("# two pads\r\naaa,One,a:b0,\r\nbbb,Two,a:b1,\r\n", file);
    fclose(file);
    // The comment line is not counted, which leaves the two pads.
    EXPECT_EQ(CallValue("gamepad_add_hardware_mapping_from_file", {Text(name)}).real, 2);
    remove(name);
    // The later line of the file comes out first, one record to a line; the first 39 characters
    // reach just past the name of the second record.
    EXPECT_EQ(CallText("gamepad_get_hardware_mappings", {}).substr(0, 39), "bbb,Two,platform:Windows,a:b1,\naaa,One,");
}

}  // namespace
