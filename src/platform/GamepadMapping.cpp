// The pad mapping database (see GamepadMapping.h).
#include "platform/GamepadMapping.h"

#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/Console.h"
#include "io/LoadSave.h"
#include "vm/MemoryManager.h"

namespace {

// Head of a singly linked list of mappings, newest first. Enter pushes at the front and Find walks
// from here, so when two mappings share a GUID and a platform the one entered last is used. It is
// null while the database is empty.
GamepadMapping* s_head = nullptr;

// The position of a name is the control number that indexes a mapping's bindings, so the order has
// to follow the GPC_ values. Both directions use this table: ControlOf turns a key into a number
// and ToText turns a number back into a key. Moving a name here alone would silently bind the
// wrong control.
const char* const kControlNames[GPC_COUNT] = {
    "a",     "b",     "x",         "y",          "leftshoulder", "rightshoulder", "lefttrigger", "righttrigger",
    "guide", "start", "leftstick", "rightstick", "dpup",         "dpdown",        "dpleft",      "dpright",
    "leftx", "lefty", "rightx",    "righty",     "back",
};

// The devices known without any file: the generic controller interface's
// view of common pads.
const char
    kBuiltinText[] =
        "# Windows - DINPUT\n"
        "8f0e1200000000000000504944564944,Acme,a:b0,b:b1,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b5,leftx:a0,lefty:a1,rightshoulder:b6,rightstick:b11,righttrigger:b7,rightx:a3,righty:a2,start:b9,x:b2,y:b3,platform:Windows,\n"
        "341a3608000000000000504944564944,Afterglow PS3 Controller,a:b1,b:b2,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:b0,y:b3,platform:Windows,\n"
        "ffff0000000000000000504944564944,GameStop Gamepad,a:b0,b:b1,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:b2,y:b3,platform:Windows,\n"
        "6d0416c2000000000000504944564944,Generic DirectInput Controller,a:b1,b:b2,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:b0,y:b3,platform:Windows,\n"
        "0d0f6e00000000000000504944564944,HORIPAD 4,a:b1,b:b2,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:b0,y:b3,platform:Windows,\n"
        "6d0419c2000000000000504944564944,Logitech F710 Gamepad,a:b1,b:b2,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:b0,y:b3,platform:Windows,\n"
        "88880803000000000000504944564944,PS3 Controller,a:b2,b:b1,back:b8,dpdown:h0.8,dpleft:h0.4,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b4,leftstick:b9,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b10,righttrigger:b7,rightx:a3,righty:a4,start:b11,x:b0,y:b3,platform:Windows,\n"
        "4c056802000000000000504944564944,PS3 Controller,a:b14,b:b13,back:b0,dpdown:b6,dpleft:b7,dpright:b5,dpup:b4,guide:b16,leftshoulder:b10,leftstick:b1,lefttrigger:b8,leftx:a0,lefty:a1,rightshoulder:b11,rightstick:b2,righttrigger:b9,rightx:a2,righty:a3,start:b3,x:b15,y:b12,platform:Windows,\n"
        "25090500000000000000504944564944,PS3 DualShock,a:b2,b:b1,back:b9,dpdown:h0.8,dpleft:h0.4,dpright:h0.2,dpup:h0.1,guide:,leftshoulder:b6,leftstick:b10,lefttrigger:b4,leftx:a0,lefty:a1,rightshoulder:b7,rightstick:b11,righttrigger:b5,rightx:a2,righty:a3,start:b8,x:b0,y:b3,platform:Windows,\n"
        "4c05c405000000000000504944564944,Sony DualShock 4,a:b1,b:b2,back:b13,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b4,leftstick:b10,lefttrigger:a3,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:a4,rightx:a2,righty:a5,start:b9,x:b0,y:b3,platform:Windows,\n"
        "4c05cc09000000000000504944564944,Sony DualShock 4,a:b1,b:b2,back:b13,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b4,leftstick:b10,lefttrigger:a3,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:a4,rightx:a2,righty:a5,start:b9,x:b0,y:b3,platform:Windows,\n"
        "4c05a00b000000000000504944564944,Sony DualShock 4 Wireless Adaptor,a:b1,b:b2,back:b13,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b4,leftstick:b10,lefttrigger:a3,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:a4,rightx:a2,righty:a5,start:b9,x:b0,y:b3,platform:Windows,\n"
        "6d0418c2000000000000504944564944,Logitech RumblePad 2 USB,a:b1,b:b2,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:b0,y:b3,platform:Windows,\n"
        "36280100000000000000504944564944,OUYA Controller,a:b0,b:b3,dpdown:b9,dpleft:b10,dpright:b11,dpup:b8,guide:b15,leftshoulder:b4,leftstick:b6,lefttrigger:b12,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b7,righttrigger:b13,rightx:a3,righty:a4,start:b14,x:b1,y:b2,platform:Windows,\n"
        "4f0400b3000000000000504944564944,Thrustmaster Firestorm Dual Power,a:b0,b:b2,back:b9,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b8,leftshoulder:b4,leftstick:b11,lefttrigger:b5,leftx:a0,lefty:a1,rightshoulder:b6,rightstick:b12,righttrigger:b7,rightx:a2,righty:a3,start:b10,x:b1,y:b3,platform:Windows,\n"
        "00f00300000000000000504944564944,RetroPad Link Adapter (padlink.example),a:b1,b:b5,back:b2,leftshoulder:b6,leftx:a0,lefty:a1,rightshoulder:b7,start:b3,x:b0,y:b4,platform:Windows,\n"
        "00f0f100000000000000504944564944,RetroPort Link Adapter (padlink.example),a:b1,b:b5,back:b2,leftshoulder:b6,leftx:a0,lefty:a1,rightshoulder:b7,start:b3,x:b0,y:b4,platform:Windows,\n"
        "28040140000000000000504944564944,GamePad Pro USB,a:b1,b:b2,back:b8,leftshoulder:b4,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,righttrigger:b7,start:b9,x:b0,y:b3,platform:Windows,\n"
        "ff113133000000000000504944564944,SVEN X-PAD,a:b2,b:b3,back:b4,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b6,lefttrigger:b8,leftx:a0,lefty:a1,rightshoulder:b7,righttrigger:b9,rightx:a2,righty:a4,start:b5,x:b0,y:b1,platform:Windows,\n"
        "8f0e0300000000000000504944564944,Piranha xtreme,a:b2,b:b1,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b6,leftstick:b10,lefttrigger:b4,leftx:a0,lefty:a1,rightshoulder:b7,rightstick:b11,righttrigger:b5,rightx:a3,righty:a2,start:b9,x:b3,y:b0,platform:Windows,\n"
        "8f0e0d31000000000000504944564944,Multilaser JS071 USB,a:b1,b:b2,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:b0,y:b3,platform:Windows,\n"
        "10080300000000000000504944564944,PS2 USB,a:b2,b:b1,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b6,leftstick:b10,lefttrigger:b4,leftx:a0,lefty:a1,rightshoulder:b7,rightstick:b11,righttrigger:b5,rightx:a4,righty:a2,start:b9,x:b3,y:b0,platform:Windows,\n"
        "79000600000000000000504944564944,G-Shark GS-GP702,a:b2,b:b1,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a4,start:b9,x:b3,y:b0,platform:Windows,\n"
        "4b12014d000000000000504944564944,NYKO AIRFLO,a:b0,b:b1,back:b8,dpdown:h0.0,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b10,leftshoulder:a3,leftstick:a0,lefttrigger:b6,leftx:h0.6,lefty:h0.12,rightshoulder:b5,rightstick:a2,righttrigger:b7,rightx:h0.9,righty:h0.4,start:b9,x:b2,y:b3,platform:Windows,\n"
        "d6206dca000000000000504944564944,PowerA Pro Ex,a:b1,b:b2,back:b8,dpdown:h0.0,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:b0,y:b3,platform:Windows,\n"
        "a3060cff000000000000504944564944,Saitek P2500,a:b2,b:b3,back:b5,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b10,leftshoulder:b6,leftstick:b8,leftx:a0,lefty:a1,rightshoulder:b7,rightstick:b9,rightx:a2,righty:a3,start:b4,x:b0,y:b1,platform:Windows,\n"
        "4f0415b3000000000000504944564944,Thrustmaster Dual Analog 3.2,a:b0,b:b2,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b5,leftx:a0,lefty:a1,rightshoulder:b6,rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:b1,y:b3,platform:Windows,\n"
        "6f0e1e01000000000000504944564944,Rock Candy Gamepad for PS3,a:b1,b:b2,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:b0,y:b3,platform:Windows,\n"
        "83056020000000000000504944564944,iBuffalo USB 2-axis 8-button Gamepad,a:b1,b:b0,back:b6,leftshoulder:b4,leftx:a0,lefty:a1,rightshoulder:b5,start:b7,x:b3,y:b2,platform:Windows,\n"
        "10080100000000000000504944564944,PS1 USB,a:b2,b:b1,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b6,leftstick:b10,lefttrigger:b4,leftx:a0,lefty:a1,rightshoulder:b7,rightstick:b11,righttrigger:b5,rightx:a3,righty:a2,start:b9,x:b3,y:b0,platform:Windows,\n"
        "49190204000000000000504944564944,Ipega PG-9023,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,rightshoulder:b7,rightstick:b14,righttrigger:b9,rightx:a3,righty:a4,start:b11,x:b3,y:b4,platform:Windows,\n"
        "4f0423b3000000000000504944564944,Dual Trigger 3-in-1,a:b1,b:b2,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a5,start:b9,x:b0,y:b3,platform:Windows,\n"
        "0d0f4900000000000000504944564944,Hatsune Miku Sho Controller,a:b1,b:b2,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:b0,y:b3,platform:Windows,\n"
        "79004318000000000000504944564944,Mayflash GameCube Controller Adapter,platform:Windows,a:b1,b:b2,back:b0,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b0,leftshoulder:b4,leftstick:b0,lefttrigger:a3,leftx:a0,lefty:a1,rightshoulder:b7,rightstick:b0,righttrigger:a4,rightx:a5,righty:a2,start:b9,x:b0,y:b3,\n"
        "79000018000000000000504944564944,Mayflash WiiU Pro Game Controller Adapter (DInput),a:b1,b:b2,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:b0,y:b3,platform:Windows,\n"
        "2509e803000000000000504944564944,Mayflash Wii Classic Controller,a:b1,b:b0,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b10,leftshoulder:b4,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:b3,y:b2,dpup:b11,dpdown:b13,dpleft:b12,dpright:b14,platform:Windows,\n"
        "300f1001000000000000504944564944,Saitek P480 Rumble Pad,a:b2,b:b3,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b5,leftx:a0,lefty:a1,rightshoulder:b6,rightstick:b11,righttrigger:b7,rightx:a3,righty:a2,start:b9,x:b0,y:b1,platform:Windows,\n"
        "10280900000000000000504944564944,8Bitdo SFC30 GamePad,a:b1,b:b0,back:b10,leftshoulder:b6,leftx:a0,lefty:a1,rightshoulder:b7,start:b11,x:b4,y:b3,platform:Windows,\n"
        "63252305000000000000504944564944,USB Vibration Joystick (BM),a:b2,b:b1,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:b3,y:b0,platform:Windows,\n"
        "20380900000000000000504944564944,8Bitdo NES30 PRO Wireless,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,rightshoulder:b7,rightstick:b14,righttrigger:b9,rightx:a3,righty:a4,start:b11,x:b3,y:b4,platform:Windows,\n"
        "02200090000000000000504944564944,8Bitdo NES30 PRO USB,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,rightshoulder:b7,rightstick:b14,righttrigger:b9,rightx:a3,righty:a4,start:b11,x:b3,y:b4,platform:Windows,\n"
        "ff113133000000000000504944564944,Gembird JPD-DualForce,a:b2,b:b3,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a4,start:b9,x:b0,y:b1,platform:Windows,\n"
        "341a0108000000000000504944564944,EXEQ RF USB Gamepad 8206,a:b0,b:b1,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b8,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b7,rightx:a2,righty:a3,start:b9,x:b2,y:b3,platform:Windows,\n"
        "c0111352000000000000504944564944,Battalife Joystick,a:b6,b:b7,back:b2,leftshoulder:b0,leftx:a0,lefty:a1,rightshoulder:b1,start:b3,x:b4,y:b5,platform:Windows,\n"
        "100801e5000000000000504944564944,NEXT Classic USB Game Controller,a:b0,b:b1,back:b8,leftx:a0,lefty:a1,rightx:a2,righty:a3,start:b9,platform:Windows,\n"
        "79000600000000000000504944564944,NGS Phantom,a:b2,b:b3,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a4,start:b9,x:b0,y:b1,platform:Windows,\n"
        "7e050920000000000000504944564944,Nintendo Switch Pro Controller,a:b0,b:b1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b13,x:b2,y:b3,platform:Windows,\n";

// An optional sign and the digits right after it, as a whole number; no
// digits give 0. Bounded so that a long run of digits cannot overflow.
int ReadNumber(const char* text)
{
    // The sign is remembered and skipped first, so the loop below sees only digits. "-12.4" gives
    // -12, because reading stops at the first character that is not a digit.
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    // Wider than int on purpose: the value is cut to INT_MAX after each digit, so the next step
    // computes at most ten times INT_MAX plus 9, which still fits.
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > INT_MAX)
            value = INT_MAX;
    }
    // The cut value negates to no less than -INT_MAX, so the cast to int loses nothing.
    return static_cast<int>(negative ? -value : value);
}

// The mask of a hat value after its letter: the number after the '.' that
// ends the (optionally signed) index, or 0 when no '.' ends it.
int HatMaskOf(const char* text)
{
    // Skips the same sign and digits that ReadNumber consumes for the index, so both agree on
    // where the index ends.
    if (*text == '+' || *text == '-')
        ++text;
    while (*text >= '0' && *text <= '9')
        ++text;
    // For "0.8" the scan stops at the '.', and the 8 after it is the mask. For a plain "0" it
    // stops at the terminator and the mask is 0.
    return *text == '.' ? ReadNumber(text + 1) : 0;
}

// Turns the word of a "platform:" field into the number that Find compares with the running
// platform. Case is ignored, and every word not listed here, "Windows" included, gives 0.
int PlatformOf(const char* word)
{
    if (strcasecmp(word, "mac os x") == 0)
        return 1;
    if (strcasecmp(word, "linux") == 0)
        return 6;
    if (strcasecmp(word, "android") == 0)
        return 4;
    return 0;
}

// The reverse of PlatformOf. Each word returned here is read back by PlatformOf as the same
// number, so the two functions must be changed together.
const char* PlatformWord(int platform)
{
    switch (platform) {
    case 1:
        return "Mac OS X";
    case 4:
        return "android";
    case 6:
        return "linux";
    // Takes 0 and also any number without a word of its own.
    default:
        return "Windows";
    }
}

// Looks a key up in kControlNames without regard to case and returns its position, or -1 for an
// unknown key. ParseLine skips such a field, so a line with extra keys still loads.
int ControlOf(const char* key)
{
    for (int c = 0; c < GPC_COUNT; ++c) {
        if (strcasecmp(key, kControlNames[c]) == 0)
            return c;
    }
    return -1;
}

}  // namespace

// Fills one binding from the text after a field's colon, such as "b4", "a1", "+a2" or "h0.8".
// Kind, index and mask are written only when the letter is known; with any other letter they keep
// their earlier content and the value is reported. A second call on the same binding replaces the
// first result, so of two fields with the same key the later one counts.
void GamepadMapping_ParseBinding(GamepadBinding* binding, const char* value)
{
    const char* text = value;
    // Cleared on each call, so that marks from an earlier value for the same control do not
    // survive. Bit 1 stands for a leading '+', 2 for a leading '-', and 4 for the '~' after an
    // axis.
    binding->flags = 0;
    if (*text == '+' || *text == '-') {
        binding->flags = *text == '+' ? 1 : 2;
        ++text;
    }
    const char letter = *text;
    // The number is read only when there is a letter. For an empty value or a lone sign, text
    // already points at the terminator, and text + 1 would lie beyond the string.
    const int number = letter != '\0' ? ReadNumber(text + 1) : 0;
    switch (letter) {
    case 'a':
        binding->kind = GPB_AXIS;
        binding->index = number;
        // Axes and buttons carry -1 here, which no written hat mask without a sign can produce; a
        // hat value without a mask gives 0 instead.
        binding->hatMask = -1;
        // Only "a<digit>~" is seen as the inversion mark.
        if (text[1] != '\0' && text[2] == '~')
            binding->flags |= 4;
        break;
    case 'b':
        binding->kind = GPB_BUTTON;
        binding->index = number;
        binding->hatMask = -1;
        break;
    // "h0.8" becomes index 0 with mask 8: ReadNumber stopped at the '.', and HatMaskOf starts
    // again from the same place to find what follows it.
    case 'h':
        binding->kind = GPB_HAT;
        binding->index = number;
        // "h<index>.<mask>": the mask follows the '.' that ends the index;
        // a value without one has no mask digits.
        binding->hatMask = HatMaskOf(text + 1);
        break;
    default:
        // Prints the whole value, sign included, and not the advanced text pointer.
        ReleaseConsole->Output("Unable to parse gamepad mapping value - %s\n", value);
        break;
    }
}

// Builds a mapping from "guid,name,key:value,...". The line must hold at least two commas,
// otherwise the result is null and nothing is allocated. The new mapping is not in the database
// yet: the caller either hands it to Enter or frees it with Delete. The line itself is never
// changed, because each field is copied before it is split.
GamepadMapping* GamepadMapping_ParseLine(const char* line)
{
    const char* first = strchr(line, ',');
    // The second search runs only when the first comma exists, since strchr must not be given a
    // pointer derived from null.
    const char* second = first != nullptr ? strchr(first + 1, ',') : nullptr;
    if (second == nullptr)
        return nullptr;
    GamepadMapping* mapping = new GamepadMapping;
    // GUID and name are taken as they stand, without a check of length or digits. A GUID that is
    // not 32 hex digits is stored but can never equal the text that Find builds.
    mapping->guid.assign(line, first);
    mapping->name.assign(first + 1, second);
    // The default for a line without a "platform" field: it counts as meant for the platform in
    // use. A field found later in the loop overrides it, wherever it stands in the line.
    mapping->platform = GAMEPAD_RUNNING_PLATFORM;
    std::string field;
    for (const char* start = second + 1;;) {
        const char* end = strchr(start, ',');
        // Without a further comma the field runs to the end of the line, so the last field does
        // not need a closing comma.
        field.assign(start, end != nullptr ? end : start + strlen(start));
        const size_t colon = field.find(':');
        // A field without a colon ends the parsing, not just that field. This is how a line with a
        // trailing comma stops: the empty field after it has no colon. The bindings read so far
        // are kept.
        if (colon == std::string::npos)
            break;
        // Splits the copy in place, so that key and value are two C strings in one buffer. For
        // "dpup:h0.1" the colon is at 4, the key is "dpup" and the value starts at 5 with "h0.1".
        // Both pointers are valid only until the next assign to field.
        field[colon] = '\0';
        const char* key = field.c_str();
        const char* value = key + colon + 1;
        if (strcasecmp(key, "platform") == 0) {
            // Handled apart from the controls, as "platform" is not in kControlNames and would
            // otherwise be dropped as an unknown key.
            mapping->platform = PlatformOf(value);
        } else if (*value != '\0') {
            // Reached only for a value that is not empty. A field such as "guide:" therefore
            // leaves its control untouched and is not reported as unreadable.
            const int control = ControlOf(key);
            if (control >= 0)
                GamepadMapping_ParseBinding(&mapping->bindings[control], value);
        }
        if (end == nullptr)
            break;
        start = end + 1;
    }
    return mapping;
}

// For a mapping that was parsed but never entered. It does not unlink anything, so deleting an
// entered mapping here would leave the list pointing at freed memory; those are released by
// FreeAll.
void GamepadMapping_Delete(GamepadMapping* mapping)
{
    delete mapping;
}

// Puts the mapping at the front of the list, ahead of all older ones, and hands it over: FreeAll
// will delete it, so it must come from ParseLine or another plain new. It must not be entered
// twice, since a mapping that is already the head would then link to itself and the walks would
// not end.
void GamepadMapping_Enter(GamepadMapping* mapping)
{
    mapping->inDatabase = true;
    mapping->next = s_head;
    s_head = mapping;
}

// Enters each mapping line of a text and returns how many were added. Lines that start with '#'
// are passed over, and a line that cannot be parsed is reported without stopping the rest. The
// length decides where the text ends, so it needs no terminator; a length of 0 adds nothing.
int GamepadMapping_ParseText(const char* text, size_t length)
{
    // One byte more than the text, so the last line is always terminated.
    char* buffer = static_cast<char*>(MEM_ALLOC(length + 1));
    // Works on a copy because the line ends are overwritten below, while the caller's text is
    // const and may be a literal such as kBuiltinText.
    memcpy(buffer, text, length);
    buffer[length] = '\0';
    int added = 0;
    size_t pos = 0;
    while (pos < length) {
        char* line = buffer + pos;
        // The bound on pos is tested before the character is read, so a last line without a line
        // end stops at length, where the added terminator closes it.
        while (pos < length && buffer[pos] != '\r' && buffer[pos] != '\n')
            ++pos;
        // Turns a whole run of line ends into terminators. "\r\n" thus counts as one break, and
        // blank lines between two mappings vanish instead of being reported as unreadable. It has
        // to run before the line is parsed, which relies on the terminator.
        while (pos < length && (buffer[pos] == '\r' || buffer[pos] == '\n'))
            buffer[pos++] = '\0';
        // pos already stands on the next line, so continuing here and below cannot repeat a line.
        if (line[0] == '#')
            continue;
        GamepadMapping* mapping = GamepadMapping_ParseLine(line);
        if (mapping == nullptr) {
            DebugConsole->Output("Unable to parse mapping string - %s\n", line);
            continue;
        }
        GamepadMapping_Enter(mapping);
        ++added;
    }
    // The mappings hold their own copies of GUID and name, so nothing points into the buffer any
    // more.
    MemFree(buffer);
    return added;
}

// Loads a mapping file and returns the number of mappings added. The save area is tried first and
// the bundle only if that gives nothing, so a file in the save area replaces the bundled one as a
// whole; the two are not merged. A result of 0 can mean a missing file or one without a usable
// line.
int GamepadMapping_AddFromFile(const char* name)
{
    size_t size = 0;
    char* bytes = LoadSave_ReadSaveFile(name, &size);
    if (bytes == nullptr)
        bytes = LoadSave_ReadBundleFile(name, &size);
    if (bytes == nullptr)
        return 0;
    const int added = GamepadMapping_ParseText(bytes, size);
    // ParseText made its own copy, so the file's bytes can go at once. They are released here on
    // behalf of the LoadSave call that returned them.
    MemFree(bytes);
    return added;
}

// Looks for the mapping of a device on the running platform. The 16 bytes become 32 lowercase hex
// digits in memory order, so bytes 4c 05 start the text "4c05", and the whole text has to match.
// The first hit from the head wins. The result still belongs to the database and is valid until
// FreeAll; null means no match.
const GamepadMapping* GamepadMapping_Find(const uint8_t guid[16])
{
    char text[33];
    // Each step writes two digits and a terminator, and the next step overwrites that terminator.
    // The last one lands at text[32], which is why the array has 33 bytes.
    for (int i = 0; i < 16; ++i)
        snprintf(text + 2 * i, 3, "%02x", guid[i]);
    ReleaseConsole->Output("checking for mapping for %s on %d\n", text, GAMEPAD_RUNNING_PLATFORM);
    for (const GamepadMapping* mapping = s_head; mapping != nullptr; mapping = mapping->next) {
        ReleaseConsole->Output("checking against os=%d, guid=%s\n", mapping->platform, mapping->guid.c_str());
        // The platform test matters because the same GUID may be listed for several platforms with
        // different numbering. Case is ignored, as a file may write its GUIDs in capitals. Among
        // the built-in lines ff113133... occurs twice, and the later line is the one found, being
        // nearer to the head.
        if (mapping->platform == GAMEPAD_RUNNING_PLATFORM && strcasecmp(mapping->guid.c_str(), text) == 0)
            return mapping;
    }
    return nullptr;
}

// Writes a mapping as one line in the form that ParseLine reads. The result is a fresh MEM_ALLOC
// block that the caller has to release with MemFree, not with delete or free. The mapping must not
// be null.
char* GamepadMapping_ToText(const GamepadMapping* mapping)
{
    // The platform always comes right after the name, wherever it stood in the line that was
    // parsed. The start looks like "<guid>,<name>,platform:Windows,".
    std::string text = mapping->guid + "," + mapping->name + ",platform:" + PlatformWord(mapping->platform) + ",";
    for (int c = 0; c < GPC_COUNT; ++c) {
        const GamepadBinding& b = mapping->bindings[c];
        // Unbound controls are left out, so reading the line again leaves them unbound as well.
        if (b.kind == GPB_NONE)
            continue;
        text += kControlNames[c];
        // A button with index 4 on "leftshoulder" becomes "leftshoulder:b4,", and a hat with index
        // 0 and mask 8 on "dpleft" becomes "dpleft:h0.8,".
        if (b.kind == GPB_AXIS)
            text += ":a" + std::to_string(b.index);
        else if (b.kind == GPB_BUTTON)
            text += ":b" + std::to_string(b.index);
        else
            text += ":h" + std::to_string(b.index) + "." + std::to_string(b.hatMask);
        // Each field closes with a comma, the last one too; ParseLine takes the empty rest after
        // it as the end.
        text += ",";
    }
    char* out = static_cast<char*>(MEM_ALLOC(text.size() + 1));
    // The extra byte copies the terminator that c_str() provides, so the block is a complete C
    // string.
    memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// Start for walking the whole database through next, newest mapping first, or null when it is
// empty. The mappings stay owned by the list.
const GamepadMapping* GamepadMapping_Head()
{
    return s_head;
}

// Fills the database from three sources, and the order is what ranks them. Find takes the newest
// match, so a mapping from the environment variable beats one from the file, and the file beats
// the built-in text. Nothing is cleared first, so a second call without FreeAll would enter
// everything again.
void GamepadMapping_LoadDefaults()
{
    // The array's size counts the literal's terminator, which is taken off so that it is not read
    // as part of the text.
    GamepadMapping_ParseText(kBuiltinText, sizeof kBuiltinText - 1);
    // The count is not needed here: without the file the built-in mappings simply stay in force.
    GamepadMapping_AddFromFile("gamecontrollerdb.txt");
    const char* variable = getenv("SDL_GAMECONTROLLERCONFIG");
    if (variable != nullptr) {
        // The variable's value goes straight to ParseLine as one mapping, without the splitting
        // into lines or the skipping of '#' that ParseText does. A value that cannot be parsed is
        // ignored without a message.
        GamepadMapping* mapping = GamepadMapping_ParseLine(variable);
        if (mapping != nullptr)
            GamepadMapping_Enter(mapping);
    }
}

// Deletes every entered mapping and leaves the list empty, so it can be filled again afterwards.
// Pointers obtained earlier from Find or Head are dangling from then on and have to be dropped
// before this runs.
void GamepadMapping_FreeAll()
{
    while (s_head != nullptr) {
        // The link is read before the delete, because it lies inside the mapping that is about to
        // be freed.
        GamepadMapping* next = s_head->next;
        delete s_head;
        s_head = next;
    }
}
