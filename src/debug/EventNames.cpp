// Readable names of events, keys and event subtypes (see EventNames.h).
#include "debug/EventNames.h"

#include <cstdio>

#include "vm/GameObject.h"

namespace {

// Turns event, key and subtype numbers into text: switches hold the irregular names, while
// numbered runs come from tables or are formatted. Event_GetDebugName names a whole event. It
// picks a wording by kind, asks the key, mouse, other or async lookup for the subtype's part and
// joins the two in s_eventName. A number without a name gives a placeholder text, not null, so the
// joined text stays printable.
char s_eventName[512];
// Has to stay apart from s_eventName: Event_GetDebugName prints this text into that one, and
// snprintf must not read from the buffer it is writing.
char s_keyName[64];

// Shared by the four subtype lookups, so it can turn up inside a longer text, as in "Mouse Event
// for <unknown>". An unknown event kind has a text of its own.
constexpr const char* kUnknown = "<unknown>";

// Indexed by mouse subtype minus 21. The eight texts must match the range 21 to 28 tested in
// MouseEvent_GetDebugName, which is the index's only bound.
const char* const kJoystick1Buttons[] = {
    "Joystick 1 Button 1", "Joystick 1 Button 2", "Joystick 1 Button 3", "Joystick 1 Button 4",
    "Joystick 1 Button 5", "Joystick 1 Button 6", "Joystick 1 Button 7", "Joystick 1 Button 8",
};

// Indexed by mouse subtype minus 36, for subtypes 36 to 43.
const char* const kJoystick2Buttons[] = {
    "Joystick 2 Button 1", "Joystick 2 Button 2", "Joystick 2 Button 3", "Joystick 2 Button 4",
    "Joystick 2 Button 5", "Joystick 2 Button 6", "Joystick 2 Button 7", "Joystick 2 Button 8",
};

// Sixteen texts for other-event subtypes 10 to 25; a change in length needs the same change in
// OtherEvent_GetDebugName's range test.
const char* const kUserDefined[] = {
    "User Defined 0",  "User Defined 1",  "User Defined 2",  "User Defined 3",  "User Defined 4",  "User Defined 5",
    "User Defined 6",  "User Defined 7",  "User Defined 8",  "User Defined 9",  "User Defined 10", "User Defined 11",
    "User Defined 12", "User Defined 13", "User Defined 14", "User Defined 15",
};

const char* const kOutsideView[] = {
    "Outside View 0", "Outside View 1", "Outside View 2", "Outside View 3",
    "Outside View 4", "Outside View 5", "Outside View 6", "Outside View 7",
};

const char* const kBoundaryView[] = {
    "Boundary View 0", "Boundary View 1", "Boundary View 2", "Boundary View 3",
    "Boundary View 4", "Boundary View 5", "Boundary View 6", "Boundary View 7",
};

}  // namespace

// Kinds 0, 1, 8 and 14 have one text whatever the subtype; the other known kinds work the subtype
// into s_eventName. A very long object name is cut by snprintf so that the text and its ending
// zero fit the 512 bytes.
const char* Event_GetDebugName(int kind, int subtype)
{
    switch (static_cast<unsigned>(kind)) {
    case 0:
        return "Create Event";
    case 1:
        return "Destroy Event";
    case 2:
        snprintf(s_eventName, sizeof s_eventName, "Alarm Event for alarm %d", subtype);
        return s_eventName;
    case 3:
        // The text starts with a space and the number follows without one: subtype 2 gives " Step
        // Event2".
        snprintf(s_eventName, sizeof s_eventName, " Step Event%d", subtype);
        return s_eventName;
    case 4:
        // Collision events are named with the step format, the other object's
        // name in place of the number; the reports have always read this way.
        snprintf(s_eventName, sizeof s_eventName, " Step Event%s", Object_GetName(subtype));
        return s_eventName;
    case 5:
        // The key's own text is kept whole, so key 65 gives "Keyboard Event for A-key Key" and key
        // 13 gives "Keyboard Event for <Enter> Key".
        snprintf(s_eventName, sizeof s_eventName, "%s%s%s", "Keyboard Event for ", Key_GetDebugName(subtype), " Key");
        return s_eventName;
    case 6:
        snprintf(s_eventName, sizeof s_eventName, "%s%s", "Mouse Event for ", MouseEvent_GetDebugName(subtype));
        return s_eventName;
    case 7:
        // Kind 7 covers two families, split at subtype 60: 59 and below are other events, the rest
        // asynchronous ones. As the test is unsigned, -1 counts as a huge number and gives "Async
        // Event: <unknown>".
        if (static_cast<unsigned>(subtype) < 60)
            snprintf(s_eventName, sizeof s_eventName, "%s%s", "Other Event: ", OtherEvent_GetDebugName(subtype));
        else
            snprintf(s_eventName, sizeof s_eventName, "Async Event: %s", AsyncEvent_GetDebugName(subtype));
        return s_eventName;
    case 8:
        return "Draw Event";
    case 9:
        snprintf(s_eventName, sizeof s_eventName, "%s%s%s", "Key Press Event for ", Key_GetDebugName(subtype), " Key");
        return s_eventName;
    case 10:
        snprintf(s_eventName, sizeof s_eventName, "%s%s%s", "Key Release Event for ", Key_GetDebugName(subtype),
                 " Key");
        return s_eventName;
    case 14:
        return "PreCreate Event";
    default:
        return "<Unknown Event>";
    }
}

// The switch takes the single names, and the range tests below it take the runs that follow a
// pattern. No code is in both, so their order does not affect the result; a new case inside a run
// would override that run's text.
const char* Key_GetDebugName(int key)
{
    const unsigned code = static_cast<unsigned>(key);
    switch (code) {
    case 0:
        return "<no key>";
    case 1:
        return "<any key>";
    case 8:
        return "<Backspace>";
    case 9:
        return "<Tab>";
    case 13:
        return "<Enter>";
    case 16:
        return "<Shift>";
    case 17:
        return "<Ctrl>";
    case 18:
        return "<Alt>";
    case 27:
        return "<Escape>";
    case 32:
        return "<Space>";
    case 33:
        return "<Page Up>";
    case 34:
        return "<Page Down>";
    case 35:
        return "<End>";
    case 36:
        return "<Home>";
    case 37:
        return "<Left>";
    case 38:
        return "<Up>";
    case 39:
        return "<Right>";
    case 40:
        return "<Down>";
    case 45:
        return "<Insert>";
    case 46:
        return "<Delete>";
    case 106:
        return "Keypad *";
    case 107:
        return "Keypad +";
    case 109:
        return "Keypad -";
    case 110:
        return "Keypad .";
    case 111:
        return "Keypad /";
    default:
        break;
    }
    // Digits and capital letters have their ASCII codes as key codes, so the code is printed as a
    // character: 48 gives "0-key" and 65 gives "A-key".
    if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90)) {
        snprintf(s_keyName, sizeof s_keyName, "%c-key", static_cast<char>(code));
        return s_keyName;
    }
    // Codes 96 to 105 are the keypad digits in order: 96 gives "Keypad-0" and 105 gives
    // "Keypad-9".
    if (code >= 96 && code <= 105) {
        snprintf(s_keyName, sizeof s_keyName, "Keypad-%d", static_cast<int>(code - 96));
        return s_keyName;
    }
    // Function keys count from 1, hence 111 and not 112 is subtracted: 112 gives "F1" and 123
    // gives "F12".
    if (code >= 112 && code <= 123) {
        snprintf(s_keyName, sizeof s_keyName, "F%d", static_cast<int>(code - 111));
        return s_keyName;
    }
    return kUnknown;
}

// Joystick directions are in the switch and joystick buttons in the tables. The numbers between
// these groups, 20, 29, 30 and 35, belong to neither and come out as unknown.
const char* MouseEvent_GetDebugName(int subtype)
{
    const unsigned code = static_cast<unsigned>(subtype);
    switch (code) {
    case 0:
        return "Left Button";
    case 1:
        return "Right Button";
    case 2:
        return "Middle Button";
    case 3:
        return "No Button";
    case 4:
        return "Left Pressed";
    case 5:
        return "Right Pressed";
    case 6:
        return "Middle Pressed";
    case 7:
        return "Left Released";
    case 8:
        return "Right Released";
    case 9:
        return "Middle Released";
    case 10:
        return "Mouse Enter";
    case 11:
        return "Mouse Leave";
    case 16:
        return "Joystick 1 Left";
    case 17:
        return "Joystick 1 Right";
    case 18:
        return "Joystick 1 Up";
    case 19:
        return "Joystick 1 Down";
    case 31:
        return "Joystick 2 Left";
    case 32:
        return "Joystick 2 Right";
    case 33:
        return "Joystick 2 Up";
    case 34:
        return "Joystick 2 Down";
    case 50:
        return "Glob Left Button";
    case 51:
        return "Glob Right Button";
    case 52:
        return "Glob Middle Button";
    case 53:
        return "Glob Left Pressed";
    case 54:
        return "Glob Right Pressed";
    case 55:
        return "Glob Middle Pressed";
    case 56:
        return "Glob Left Released";
    case 57:
        return "Glob Right Released";
    case 58:
        return "Glob Middle Released";
    case 60:
        return "Mouse Wheel Up";
    case 61:
        return "Mouse Wheel Down";
    default:
        break;
    }
    // This test keeps the index inside the table: 21 reads entry 0, "Joystick 1 Button 1", and 28
    // reads entry 7.
    if (code >= 21 && code <= 28)
        return kJoystick1Buttons[code - 21];
    if (code >= 36 && code <= 43)
        return kJoystick2Buttons[code - 36];
    return kUnknown;
}

const char* OtherEvent_GetDebugName(int subtype)
{
    const unsigned code = static_cast<unsigned>(subtype);
    switch (code) {
    case 0:
        return "Outside Room";
    case 1:
        return "Intersect Boundary";
    case 2:
        return "Game Start";
    case 3:
        return "Game End";
    case 4:
        return "Room Start";
    case 5:
        return "Room End";
    case 6:
        return "No More Lives";
    case 7:
        return "Animation End";
    case 8:
        return "End Of Path";
    case 9:
        return "No More Health";
    case 30:
        return "Close Button";
    case 58:
        return "Animation Update";
    default:
        break;
    }
    // The number in the text is the subtype less 10: 10 gives "User Defined 0" and 25 gives "User
    // Defined 15".
    if (code >= 10 && code <= 25)
        return kUserDefined[code - 10];
    // Views count from 0, so 42 gives "Outside View 2".
    if (code >= 40 && code <= 47)
        return kOutsideView[code - 40];
    // Ends at 57 because the table has eight texts; 58 is a different event, named in the switch
    // above.
    if (code >= 50 && code <= 57)
        return kBoundaryView[code - 50];
    return kUnknown;
}

// Event_GetDebugName sends subtypes here from 60 up, and negative ones too. The numbering has a
// gap: 64 and 65 are unknown.
const char* AsyncEvent_GetDebugName(int subtype)
{
    switch (static_cast<unsigned>(subtype)) {
    case 60:
        return "Image Loaded";
    case 61:
        return "Sound Loaded";
    case 62:
        return "HTTP";
    case 63:
        return "Dialog";
    case 66:
        return "IAP";
    case 67:
        return "Cloud";
    case 68:
        return "Networking";
    case 69:
        return "Steam";
    case 70:
        return "Social";
    case 71:
        return "Push";
    case 72:
        return "Save-Load";
    case 73:
        return "Audio Recording";
    case 74:
        return "Audio Playback";
    case 75:
        return "System Event";
    default:
        return kUnknown;
    }
}
