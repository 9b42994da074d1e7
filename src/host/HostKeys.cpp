// System key codes to virtual keys (see HostKeys.h). Letters follow the
// keyboard layout where it gives a Latin letter and the physical key
// otherwise, as the runtime's own platform does.
#include "host/HostKeys.h"

#include <SDL.h>

namespace {

// Turns an SDL key into a virtual key in a fixed order where the first match wins: letters, digits
// and function keys by arithmetic on consecutive codes, then this table by linear search, and last
// the physical scan code. The layout's symbol therefore outranks the key's position, and position
// counts only when the symbol matched nothing.
struct KeyMapping {
    SDL_Keycode key;
    int virtualKey;
    bool extended;
};

// Keys that share a virtual key differ only in the extended flag: Return and keypad Enter both
// give 13, with false and true. The two shifts are both 16 and not extended, so this result cannot
// tell them apart.
constexpr KeyMapping kKeys[] = {
    {SDLK_BACKSPACE, 8, false},    {SDLK_TAB, 9, false},
    {SDLK_CLEAR, 12, false},       {SDLK_RETURN, 13, false},
    {SDLK_KP_ENTER, 13, true},     {SDLK_LSHIFT, 16, false},
    {SDLK_RSHIFT, 16, false},      {SDLK_LCTRL, 17, false},
    {SDLK_RCTRL, 17, true},        {SDLK_LALT, 18, false},
    {SDLK_RALT, 18, true},         {SDLK_PAUSE, 19, false},
    {SDLK_CAPSLOCK, 20, false},    {SDLK_ESCAPE, 27, false},
    {SDLK_SPACE, 32, false},       {SDLK_PAGEUP, 33, true},
    {SDLK_PAGEDOWN, 34, true},     {SDLK_END, 35, true},
    {SDLK_HOME, 36, true},         {SDLK_LEFT, 37, true},
    {SDLK_UP, 38, true},           {SDLK_RIGHT, 39, true},
    {SDLK_DOWN, 40, true},         {SDLK_SELECT, 41, false},
    {SDLK_EXECUTE, 43, false},     {SDLK_PRINTSCREEN, 44, true},
    {SDLK_INSERT, 45, true},       {SDLK_DELETE, 46, true},
    {SDLK_HELP, 47, false},        {SDLK_LGUI, 91, true},
    {SDLK_RGUI, 92, true},         {SDLK_APPLICATION, 93, true},
    {SDLK_SLEEP, 95, false},       {SDLK_KP_0, 96, false},
    {SDLK_KP_1, 97, false},        {SDLK_KP_2, 98, false},
    {SDLK_KP_3, 99, false},        {SDLK_KP_4, 100, false},
    {SDLK_KP_5, 101, false},       {SDLK_KP_6, 102, false},
    {SDLK_KP_7, 103, false},       {SDLK_KP_8, 104, false},
    {SDLK_KP_9, 105, false},       {SDLK_KP_MULTIPLY, 106, false},
    {SDLK_KP_PLUS, 107, false},    {SDLK_SEPARATOR, 108, false},
    {SDLK_KP_MINUS, 109, false},   {SDLK_KP_PERIOD, 110, false},
    {SDLK_KP_DIVIDE, 111, true},   {SDLK_NUMLOCKCLEAR, 144, true},
    {SDLK_SCROLLLOCK, 145, false}, {SDLK_MUTE, 173, false},
    {SDLK_VOLUMEDOWN, 174, false}, {SDLK_VOLUMEUP, 175, false},
    {SDLK_AUDIONEXT, 176, false},  {SDLK_AUDIOPREV, 177, false},
    {SDLK_AUDIOSTOP, 178, false},  {SDLK_AUDIOPLAY, 179, false},
    {SDLK_SEMICOLON, 186, false},  {SDLK_EQUALS, 187, false},
    {SDLK_COMMA, 188, false},      {SDLK_MINUS, 189, false},
    {SDLK_PERIOD, 190, false},     {SDLK_SLASH, 191, false},
    {SDLK_BACKQUOTE, 192, false},  {SDLK_LEFTBRACKET, 219, false},
    {SDLK_BACKSLASH, 220, false},  {SDLK_RIGHTBRACKET, 221, false},
    {SDLK_QUOTE, 222, false},
};

}  // namespace

int HostKeys_ToVirtualKey(int32_t keyCode, int32_t scanCode, bool* extended)
{
    *extended = false;
    // SDL's letter codes are the lowercase characters, while virtual keys use the uppercase ones:
    // SDLK_c is two past SDLK_a and gives 67.
    if (keyCode >= SDLK_a && keyCode <= SDLK_z)
        return 'A' + (keyCode - SDLK_a);
    if (keyCode >= SDLK_0 && keyCode <= SDLK_9)
        return '0' + (keyCode - SDLK_0);
    if (keyCode >= SDLK_F1 && keyCode <= SDLK_F12)
        return 112 + (keyCode - SDLK_F1);
    // SDL's codes for F13 onwards do not follow F12 directly, so they need a range of their own;
    // the virtual keys do run on, F12 giving 123 and F13 124.
    if (keyCode >= SDLK_F13 && keyCode <= SDLK_F24)
        return 124 + (keyCode - SDLK_F13);
    for (const KeyMapping& mapping : kKeys) {
        if (mapping.key == keyCode) {
            *extended = mapping.extended;
            return mapping.virtualKey;
        }
    }
    // A layout whose letter and digit keys give no Latin character: the
    // physical key decides.
    if (scanCode >= SDL_SCANCODE_A && scanCode <= SDL_SCANCODE_Z)
        return 'A' + (scanCode - SDL_SCANCODE_A);
    // SDL orders the digit scan codes 1 to 9 and then 0, so zero cannot share this arithmetic and
    // is tested on its own.
    if (scanCode >= SDL_SCANCODE_1 && scanCode <= SDL_SCANCODE_9)
        return '1' + (scanCode - SDL_SCANCODE_1);
    if (scanCode == SDL_SCANCODE_0)
        return '0';
    // Reached only when the layout's symbol for this key is not in the table; a layout that puts a
    // backslash here has already returned 220.
    if (scanCode == SDL_SCANCODE_NONUSBACKSLASH)
        return 226;
    return 0;
}
