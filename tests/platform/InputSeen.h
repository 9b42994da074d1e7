// What the window procedure handed the input layer during one pump, read
// from the input layer's pending state (platform/IO.h): the pump clears it
// first, pumps, and describes what changed. Keys in the order of their codes
// ("down K" pressed, "down K repeat" held down without a press, "up K"),
// then the typed characters ("char U"), the buttons ("press B", "release
// B"), the wheel ("wheel up", "wheel down"), the mouse ("move X,Y"), a clear
// of the input ("clear input") and a switch of full screen ("toggle
// fullscreen").
#pragma once

#include <string>
#include <vector>

#include "platform/IO.h"
#include "platform/Window.h"
#include "vm/MainLoop.h"

inline std::vector<std::string> InputSeen_Pump()
{
    constexpr int kSentinelKey = 255;
    constexpr int kUnmoved = -99999;
    IO_Clear();
    IO_Pending.mouseX = kUnmoved;
    IO_Pending.mouseY = kUnmoved;
    // A key held before the pump: only a clear of the input lets it go.
    IO_Pending.keyDown[kSentinelKey] = 1;
    const bool fullscreen = MainWindow.fullscreen;
    ProcessMessages();

    std::vector<std::string> seen;
    for (int key = 0; key < IO_KEY_COUNT; ++key) {
        if (key == kSentinelKey)
            continue;
        if (IO_Pending.keyPressed[key] != 0)
            seen.push_back("down " + std::to_string(key));
        else if (IO_Pending.keyDown[key] != 0)
            seen.push_back("down " + std::to_string(key) + " repeat");
        if (IO_Pending.keyReleased[key] != 0)
            seen.push_back("up " + std::to_string(key));
    }
    for (int i = 0; i < IO_STRING_UNITS && IO_Pending.typed[i] != 0; ++i)
        seen.push_back("char " + std::to_string(IO_Pending.typed[i]));
    const auto last = static_cast<uint16_t>(IO_Pending.lastChar);
    if (last != 0 && last < 32)
        seen.push_back("char " + std::to_string(last));
    for (int button = 1; button <= IO_MOUSE_BUTTONS; ++button) {
        if (IO_Pending.buttonPressed[button - 1] != 0)
            seen.push_back("press " + std::to_string(button));
        if (IO_Pending.buttonReleased[button - 1] != 0)
            seen.push_back("release " + std::to_string(button));
    }
    if (IO_Pending.wheelUp != 0)
        seen.push_back("wheel up");
    if (IO_Pending.wheelDown != 0)
        seen.push_back("wheel down");
    if (IO_Pending.mouseX != kUnmoved)
        seen.push_back("move " + std::to_string(IO_Pending.mouseX) + "," + std::to_string(IO_Pending.mouseY));
    if (IO_Pending.keyDown[kSentinelKey] == 0)
        seen.push_back("clear input");
    if (MainWindow.fullscreen != fullscreen)
        seen.push_back("toggle fullscreen");
    IO_Pending.keyDown[kSentinelKey] = 0;
    return seen;
}
