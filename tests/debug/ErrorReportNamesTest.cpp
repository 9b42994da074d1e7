// The error report names events and objects once the diagnostics have
// installed their lookups.
#include "debug/ErrorReportNames.h"

#include <gtest/gtest.h>

#include <string>

#include "vm/GameObject.h"
#include "vm/ErrorTestSupport.h"
#include "vm/EventContext.h"

namespace {

TEST(ErrorReportNamesTest, TheReportNamesTheEventAndTheObject)
{
    ErrorGuard errors;
    ObjectIndexMap.Insert(3, new CObject(3, "oShip"));
    ErrorReportNames_Install();
    CurrentEventContext = {2, 3, 11, nullptr, false};

    ReportRuntimeError("broken", false);
    const std::string context = "ERROR in\naction number 1\nof Alarm Event for alarm 11\nfor object oShip:\n\n\nbroken\n";
    EXPECT_NE(errors.Report().find(context), std::string::npos) << errors.Report();

    CurrentEventContext = {0, 4, 0, nullptr, false};
    ReportRuntimeError("again", false);
    EXPECT_NE(errors.Report().find("of Create Event\nfor object <undefined>:"), std::string::npos) << errors.Report();
    CurrentEventContext = {};
    ObjectIndexMap.Clear(HashClearMode::Delete);
}

}  // namespace
