// Readable event names as the run-time error report shows them.
#include "debug/EventNames.h"

#include "vm/GameObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs a table of event kinds and subtypes through Event_GetDebugName and compares each result
// with the exact text expected. Object 3 has to be in ObjectIndexMap before the loop, since the
// kind 4 rows take their names from it, and the map is emptied afterwards because it outlives the
// test.
TEST(EventNamesTest, NamesEachKindAndSubtype)
{
    ObjectIndexMap.Insert(3, new CObject(3, "oShip"));

    struct Case {
        int kind;
        // Its meaning depends on the kind: an alarm number for 2, an object index for 4, a key
        // code for 5, 9 and 10.
        int subtype;
        const char* name;
    };
    // Many rows sit on either side of a range's end. For kind 7, 25 is the last user-defined event
    // and 26 is unknown; 58 is named and 59 is not; from 60 the prefix turns to Async Event, which
    // -1 gets as well. The leading space and the missing one before the name in kinds 3 and 4 are
    // part of the expected text.
    const Case cases[] = {
        {0, 0, "Create Event"},
        {1, 0, "Destroy Event"},
        {2, 11, "Alarm Event for alarm 11"},
        {3, 1, " Step Event1"},
        {4, 3, " Step EventoShip"},
        {4, 4, " Step Event<undefined>"},
        {4, -1, " Step Event<undefined>"},
        {5, 65, "Keyboard Event for A-key Key"},
        {5, 48, "Keyboard Event for 0-key Key"},
        {5, 0, "Keyboard Event for <no key> Key"},
        {5, 111, "Keyboard Event for Keypad / Key"},
        {5, 96, "Keyboard Event for Keypad-0 Key"},
        {9, 37, "Key Press Event for <Left> Key"},
        {9, 112, "Key Press Event for F1 Key"},
        {10, 100, "Key Release Event for Keypad-4 Key"},
        {10, 123, "Key Release Event for F12 Key"},
        {10, 124, "Key Release Event for <unknown> Key"},
        {10, 91, "Key Release Event for <unknown> Key"},
        {10, -65, "Key Release Event for <unknown> Key"},
        {6, 0, "Mouse Event for Left Button"},
        {6, 21, "Mouse Event for Joystick 1 Button 1"},
        {6, 43, "Mouse Event for Joystick 2 Button 8"},
        {6, 61, "Mouse Event for Mouse Wheel Down"},
        {6, 20, "Mouse Event for <unknown>"},
        {6, 35, "Mouse Event for <unknown>"},
        {7, 0, "Other Event: Outside Room"},
        {7, 10, "Other Event: User Defined 0"},
        {7, 25, "Other Event: User Defined 15"},
        {7, 26, "Other Event: <unknown>"},
        {7, 47, "Other Event: Outside View 7"},
        {7, 50, "Other Event: Boundary View 0"},
        {7, 58, "Other Event: Animation Update"},
        {7, 59, "Other Event: <unknown>"},
        {7, 60, "Async Event: Image Loaded"},
        {7, 62, "Async Event: HTTP"},
        {7, 64, "Async Event: <unknown>"},
        {7, 75, "Async Event: System Event"},
        {7, 76, "Async Event: <unknown>"},
        {7, -1, "Async Event: <unknown>"},
        {8, 0, "Draw Event"},
        {11, 0, "<Unknown Event>"},
        {12, 0, "<Unknown Event>"},
        {13, 0, "<Unknown Event>"},
        {14, 0, "PreCreate Event"},
        {15, 0, "<Unknown Event>"},
        {-1, 0, "<Unknown Event>"},
    };
    for (const Case& c : cases) {
        // Adds the row's numbers to a failure message, as all rows share one EXPECT_EQ.
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " subtype " << c.subtype);
        // The std::string makes this compare characters; two plain char pointers would be compared
        // by address.
        EXPECT_EQ(std::string(Event_GetDebugName(c.kind, c.subtype)), c.name);
    }
    ObjectIndexMap.Clear(HashClearMode::Delete);
}

}  // namespace
