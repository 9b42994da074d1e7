// The window messages the runtime's window procedure handles, in the numbering
// and packing the procedure decodes: wParam and lParam carry what they carry
// for the same message on the platform the runtime was written for (sizes and
// positions as two signed 16-bit words, key data with the repeat bit 30 and
// the extended-key bit 24). The host's event translation produces them; the
// platform layer's pump dispatches them.
//
// modifiers holds the keyboard modifiers at the time of the event: 1 Shift,
// 2 Alt, 4 Control.
#pragma once

#include <cstdint>

struct HostWindow;

enum WindowMessageId : uint32_t {
    WM_DESTROY = 2,
    WM_SIZE = 5,
    WM_ACTIVATE = 6,
    WM_SETFOCUS = 7,
    WM_KILLFOCUS = 8,
    WM_CLOSE = 16,
    WM_QUIT = 18,
    WM_ACTIVATEAPP = 28,
    WM_KEYDOWN = 256,
    WM_KEYUP = 257,
    WM_CHAR = 258,
    WM_SYSKEYDOWN = 260,
    WM_SYSKEYUP = 261,
    WM_SYSCOMMAND = 274,
    WM_MOUSEMOVE = 512,
    WM_LBUTTONDOWN = 513,
    WM_LBUTTONUP = 514,
    WM_RBUTTONDOWN = 516,
    WM_RBUTTONUP = 517,
    WM_MBUTTONDOWN = 519,
    WM_MBUTTONUP = 520,
    WM_MOUSEWHEEL = 522,
    WM_DEVICECHANGE = 537,
    // A finger on the window: wParam the finger's id, lParam its position.
    WM_POINTERUPDATE = 581,
    WM_POINTERDOWN = 582,
    WM_POINTERUP = 583,
};

// WM_SIZE kinds.
enum : uint32_t { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
// WM_SYSCOMMAND: the key menu, asked for with Alt and a key (lParam: the key's
// character).
enum : uint32_t { SC_KEYMENU = 0xF100 };
// Bits of a key message's lParam.
enum : uint32_t { KEYDATA_EXTENDED = 1u << 24, KEYDATA_REPEAT = 1u << 30, KEYDATA_RELEASED = 1u << 31 };
// Modifier bits.
enum : int { MODIFIER_SHIFT = 1, MODIFIER_ALT = 2, MODIFIER_CONTROL = 4 };

struct WindowMessage {
    // The window the message is for; null for messages to the application
    // (quit asked by the system, device changes).
    HostWindow* window;
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
    int modifiers;
};

// Packs two signed 16-bit words, low first, as positions and sizes travel.
constexpr int64_t WindowMessage_PackWords(int low, int high)
{
    return static_cast<int64_t>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                                (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16));
}
constexpr int WindowMessage_LowWord(int64_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}
constexpr int WindowMessage_HighWord(int64_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>((value >> 16) & 0xFFFF));
}
