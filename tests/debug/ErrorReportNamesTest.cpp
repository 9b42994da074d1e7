// The error report names events and objects once the diagnostics have
// installed their lookups, and rooms and time lines by the lookups given.
#include "debug/ErrorReportNames.h"

#include <gtest/gtest.h>

#include <string>

#include "vm/GameObject.h"
#include "vm/ErrorTestSupport.h"
#include "vm/EventContext.h"
#include "vm/RoomState.h"

namespace {

const char* RoomName(int32_t index)
{
    // Static, so the returned pointer stays valid after the return, but only until the next call
    // rewrites the string.
    static std::string name;
    name = "rm_" + std::to_string(index);
    return name.c_str();
}

const char* TimeLineName(int32_t index)
{
    static std::string name;
    name = "tl_" + std::to_string(index);
    return name.c_str();
}

TEST(ErrorReportNamesTest, TheReportNamesTheEventAndTheObject)
{
    ErrorGuard errors;
    ObjectIndexMap.Insert(3, new CObject(3, "oShip"));
    ErrorReportNames_Install(RoomName, TimeLineName);
    // Kind 2 with subtype 11 reads as alarm 11, and 3 is the index under which oShip was inserted.
    CurrentEventContext = {2, 3, 11, nullptr, false};

    ReportRuntimeError("broken", false);
    const std::string context = "ERROR in\naction number 1\nof Alarm Event for alarm 11\nfor object oShip:\n\n\nbroken\n";
    EXPECT_NE(errors.Report().find(context), std::string::npos) << errors.Report();

    // No object was inserted at index 4, so the report falls back to <undefined>.
    CurrentEventContext = {0, 4, 0, nullptr, false};
    ReportRuntimeError("again", false);
    EXPECT_NE(errors.Report().find("of Create Event\nfor object <undefined>:"), std::string::npos) << errors.Report();
    CurrentEventContext = {};

    // Here the room comes from CurrentRoomIndex: 4 goes through RoomName and gives rm_4.
    CurrentEventContext = {EVENT_CONTEXT_ROOM_CREATION, -1, -1, nullptr, false};
    CurrentRoomIndex = 4;
    ReportRuntimeError("in the room", true);
    EXPECT_NE(errors.Report().find("FATAL ERROR in Room Creation Code for room rm_4\n"), std::string::npos)
        << errors.Report();
    errors.Clear();
    // With kind 100000 the second number is a time line index, 7 giving tl_7, and the third is the
    // step, printed with no space before it.
    CurrentEventContext = {100000, 7, 30, nullptr, false};
    ReportRuntimeError("in the moment", false);
    EXPECT_NE(errors.Report().find("at time step30\nof time line tl_7:"), std::string::npos) << errors.Report();

    ErrorReportNames_Install(nullptr, nullptr);
    ReportRuntimeError("unnamed", false);
    EXPECT_NE(errors.Report().find("of time line <undefined>:"), std::string::npos) << errors.Report();
    CurrentEventContext = {};
    CurrentRoomIndex = -1;
    ObjectIndexMap.Clear(HashClearMode::Delete);
}

}  // namespace
