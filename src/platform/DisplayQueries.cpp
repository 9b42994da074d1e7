// The screen's density (see DisplayQueries.h).
#include "platform/DisplayQueries.h"

#include "host/HostWindow.h"

// Starts at 96 and asks the host for both axes, returning one; an unwritten value stays 96.
float Display_GetDpiX()
{
    float x = 96.0f;
    float y = 96.0f;
    HostDisplay_GetDpi(&x, &y);
    return x;
}

float Display_GetDpiY()
{
    float x = 96.0f;
    float y = 96.0f;
    HostDisplay_GetDpi(&x, &y);
    return y;
}
