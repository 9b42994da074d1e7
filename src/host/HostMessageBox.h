// Modal message boxes with buttons of the caller's choosing. A box needs a
// display a person can see: with none (no video system, or an off-screen
// one) nothing is shown and the answer says so, and the caller falls back to
// the console. Main thread only.
#pragma once

struct HostMessageButton {
    int id;
    const char* text;
    // Enter and Escape choose the default and the cancel button.
    bool isDefault;
    bool isCancel;
};

enum : int {
    HOST_MESSAGE_NONE = -1,    // no display: nothing was shown
    HOST_MESSAGE_CLOSED = -2,  // closed without a button, or not shown after an end signal
};

// Whether a box can be shown at all.
bool HostMessageBox_Available();

// Shows the box and waits for a button; its id, or HOST_MESSAGE_NONE.
// error marks the box as an error box.
int HostMessageBox_Show(const char* title, const char* text, const HostMessageButton* buttons, int count, bool error);
