// Gamepads: one slot table over the host's two pad interfaces (HostGamepad.h).
// Slots 0..3 are the standard interface's four user indices (16 buttons,
// 4 axes each); slots 4..11 are a pool of eight pads (128 buttons, 40 axes)
// handed to generic controllers as they appear, the most recently listed
// device first, a vanished device's pad going back on top of the pool. With
// "-nodirectinput" only the four standard slots exist.
//
// A controller whose product GUID has a record in the mapping database
// (GamepadMapping.h) reads as a standard pad: buttons 0..15 the controls a
// .. dpright, button 16 back, axes 0..3 the sticks, then the raw buttons and
// axes that no binding took. Without a record it reads its raw layout.
//
// Values: each poll keeps the last values as the previous ones, so
// "pressed" and "released" mean since the previous step. An index with
// 0x1000 reads an axis as a button (or a button as an axis); with 0x2000
// the negative half of the axis; 0x8000 inverts an axis. A button is down
// at its pad's threshold (0.5); axes read through its dead zone (0).
//
// Connection changes post "gamepad discovered" / "gamepad lost" with the
// slot as an asynchronous system event, once an event poster is installed.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/HostGamepad.h"

struct GamepadMapping;

constexpr int GAMEPAD_STANDARD_SLOTS = 4;
constexpr int GAMEPAD_POOL_SIZE = 8;

// Index flags of the value reads.
enum : int {
    GAMEPAD_OTHER_KIND = 0x1000,
    GAMEPAD_NEGATIVE_HALF = 0x2000,
    GAMEPAD_POSITIVE_HALF = 0x4000,
    GAMEPAD_INVERTED = 0x8000,
};

class CGamepad {
public:
    CGamepad(int buttons, int axes);
    ~CGamepad();
    CGamepad(const CGamepad&) = delete;
    CGamepad& operator=(const CGamepad&) = delete;

    void SetConnected(bool connected);
    bool IsConnected() const { return m_connected; }
    void SetDescription(const char* text);
    const char* Description() const { return m_description.c_str(); }

    bool ButtonDown(int index) const;
    bool ButtonPressed(int index) const;
    bool ButtonReleased(int index) const;
    double ButtonValue(int index) const;
    double AxisValue(int index) const;
    int AxisCount() const;
    int ButtonCount() const;
    int HatCount() const;
    int HatValue(int hat) const;

    float threshold = 0.5f;
    float deadZone = 0.0f;
    void SetVibration(float left, float right);
    float LeftMotor() const { return m_leftMotor; }
    float RightMotor() const { return m_rightMotor; }

    // The database's record for the GUID (null when none); the GUID text
    // becomes the pad's.
    void AssignMapping(const uint8_t guid[16]);
    // A record of the line that only this pad holds; an unreadable line
    // leaves the pad without a mapping.
    void SetTestMapping(const char* line);
    void RemoveMapping();
    const GamepadMapping* Mapping() const { return m_mapping; }
    // The 32-digit GUID text, or null (standard pads).
    const char* GuidText() const { return m_guid.empty() ? nullptr : m_guid.c_str(); }

    // One poll's values: the arrays take the given counts (kept contents up
    // to the smaller size), the current values become the previous ones and
    // the given ones current. Null hats leave the hats as they are.
    void Store(const float* buttons, int buttonCount, const float* axes, int axisCount, const int* hats, int hatCount);

private:
    double AxisAsButton(const std::vector<float>& axes, int index) const;
    void Zero();

    bool m_connected = false;
    std::vector<float> m_buttons, m_prevButtons, m_axes, m_prevAxes;
    std::vector<int> m_hats, m_prevHats;
    GamepadMapping* m_mapping = nullptr;
    std::string m_guid;
    float m_leftMotor = 0.0f, m_rightMotor = 0.0f;
    std::string m_description;
};

// The host's pad interfaces (HostGamepad_Sdl() unless a test gives its own).
// The standard pads are read only while the game window has the focus
// (Window_HasFocus).
void Gamepad_SetHost(const HostGamepadApi* api);
// Receives each connection event as a map id and the event kind (75);
// without a poster no event is made.
void Gamepad_SetEventPoster(void (*post)(int32_t mapId, int32_t kind));

// Starts the standard interface; false when it is not available.
bool Gamepad_LoadXInput();
bool Gamepad_XInputLoaded();
void DirectInput_CreatePool();
// The slot table and the controllers attached now.
void Gamepad_Init(bool noDirectInput);
// The per-step poll: the controllers, then the standard pads.
void Gamepad_Poll();
// The window's device-change message: both back ends look again.
void Gamepad_OnDeviceChange();
void Gamepad_RescanXInput();
void DirectInput_Rescan();
void Gamepad_PostDiscoveredEvents();
void Gamepad_Shutdown();

int Gamepad_SlotCount();
// The pad of the slot, null outside the table.
CGamepad* Gamepad_Slot(int slot);
