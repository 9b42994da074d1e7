// A console that keeps everything written to it, for tests that check what
// a module prints through the console objects.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "console/Console.h"

class CaptureConsole : public tagIConsole {
public:
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)))
    {
        char piece[2048];
        va_list args;
        va_start(args, format);
        vsnprintf(piece, sizeof piece, format, args);
        va_end(args);
        text += piece;
    }
    std::string text;
};
