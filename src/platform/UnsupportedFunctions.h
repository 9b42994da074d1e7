// The built-ins of services other platforms have (Windows 8 and UWP tiles,
// app bars, sharing, settings and search; local push notifications): here
// they print that the feature is not supported, or nothing, and answer a
// fixed number, so a script that uses them runs on.
//
// Main thread only.
#pragma once

// The Windows 8 and UWP built-ins.
void UnsupportedFunctions_RegisterWindows();
// The push-notification built-ins ("InitPushFunctions..." on the trace
// console first).
void UnsupportedFunctions_RegisterPush();
