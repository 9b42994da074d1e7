// The start-up's services records: every slot filled in one place, an empty
// slot named, and a lower layer reaching the layers above through them (the
// error report's event, object, room and time line names).
#include "platform/Services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "data/DataServices.h"
#include "debugger/DebuggerServices.h"
#include "draw/DrawServices.h"
#include "instance/InstanceServices.h"
#include "physics/PhysicsServices.h"
#include "render/RenderServices.h"
#include "room/Camera.h"
#include "room/RoomServices.h"
#include "vm/DebugLink.h"
#include "vm/ErrorTestSupport.h"
#include "vm/EventContext.h"
#include "vm/GameObject.h"
#include "vm/RoomState.h"
#include "vm/VmServices.h"

namespace {

// Stands in for the room layer's name routine. The string is static so the returned pointer
// outlives the call; it holds until the next call overwrites it. Index 4 gives "rm_4".
const char* RoomName(int index)
{
    static std::string name;
    name = "rm_" + std::to_string(index);
    return name.c_str();
}

// Has a buffer of its own, apart from RoomName's, so a room name and a time line name can be held
// at the same time.
const char* TimeLineName(int index)
{
    static std::string name;
    name = "tl_" + std::to_string(index);
    return name.c_str();
}

// The records are globals shared by the whole program. Tests fill them with Services_Install
// themselves, and the teardown returns every record to its default-made state so that no installed
// or emptied slot reaches the next test.
class ServicesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        g_VmServices = VmServices();
        g_RenderServices = RenderServices();
        g_DataServices = DataServices();
        g_InstanceServices = InstanceServices();
        g_PhysicsServices = PhysicsServices();
        g_RoomServices = RoomServices();
        g_DrawServices = DrawServices();
        g_DebuggerServices = DebuggerServices();
        DebugLink = DebugLinkRoutines();
    }
};

TEST_F(ServicesTest, StartUpFillsEverySlot)
{
    EXPECT_TRUE(Services_Install());
    // A null answer means that no slot is empty; otherwise the answer is text of the form
    // record.slot.
    EXPECT_EQ(Services_FindEmptySlot(), nullptr);
}

TEST_F(ServicesTest, AnEmptySlotIsNamedByItsRecord)
{
    ASSERT_TRUE(Services_Install());
    // A slot is emptied by copying the same member from a default-made record, which keeps the
    // test independent of how an empty slot is represented.
    g_DrawServices.mouseY = DrawServices().mouseY;
    g_RoomServices.roomEnded = RoomServices().roomEnded;
    // The first in the order of the records: room before draw.
    ASSERT_NE(Services_FindEmptySlot(), nullptr);
    // Two slots are empty here but one name comes back, so the answer also shows the order in
    // which the records are searched.
    EXPECT_STREQ(Services_FindEmptySlot(), "room.roomEnded");
    // The physics layer's record sits below the room's.
    g_PhysicsServices.ellipse = PhysicsServices().ellipse;
    // The slots emptied earlier stay empty. Each newly emptied one is named because its record is
    // searched sooner: vm, then physics, then room, then draw.
    EXPECT_STREQ(Services_FindEmptySlot(), "physics.ellipse");
    g_VmServices.processMessages = VmServices().processMessages;
    EXPECT_STREQ(Services_FindEmptySlot(), "vm.processMessages");
}

TEST_F(ServicesTest, TheDebuggerRecordsAreCheckedInTheirLayersPlaces)
{
    ASSERT_TRUE(Services_Install());
    g_DebuggerServices.setFramePacing = DebuggerServices().setFramePacing;
    EXPECT_STREQ(Services_FindEmptySlot(), "debugger.setFramePacing");
    // The interpreter's debugger routines are checked right after the
    // value layer's record, before every layer above it.
    g_DrawServices.mouseY = DrawServices().mouseY;
    DebugLink.breakHolds = DebugLinkRoutines().breakHolds;
    // Three slots are empty now: one each in the debugger, draw and debuglink records. The
    // debuglink one is named first.
    EXPECT_STREQ(Services_FindEmptySlot(), "debuglink.breakHolds");
    DebugLink.tick = DebugLinkRoutines().tick;
    // Inside one record the slots are searched in order too, and tick comes before breakHolds.
    EXPECT_STREQ(Services_FindEmptySlot(), "debuglink.tick");
}

TEST_F(ServicesTest, TheRoomTableMakersAreCheckedAsEverySlotIs)
{
    // Lambdas without captures convert to plain function pointers, so each case can carry its own
    // way of emptying one slot.
    struct Case {
        const char* name;
        void (*empty)();
    };
    const Case cases[] = {
        {"data.loadRoom", [] { g_DataServices.loadRoom = DataServices().loadRoom; }},
        {"data.makeRoom", [] { g_DataServices.makeRoom = DataServices().makeRoom; }},
        {"data.deleteRoom", [] { g_DataServices.deleteRoom = DataServices().deleteRoom; }},
    };
    for (const Case& c : cases) {
        // Installing again refills the slot emptied by the case before; otherwise that one could
        // be named in place of this case's.
        ASSERT_TRUE(Services_Install());
        c.empty();
        EXPECT_STREQ(Services_FindEmptySlot(), c.name);
    }
}

TEST_F(ServicesTest, TheErrorReportNamesEventObjectRoomAndTimeLineThroughTheServices)
{
    ErrorGuard errors;
    // The object is handed to the map, which deletes it in the Clear call at the end of the test.
    ObjectIndexMap.Insert(3, new CObject(3, "oShip"));
    ASSERT_TRUE(Services_Install());
    // Event 2 with sub-event 11 on object 3 reads as "Alarm Event for alarm 11" and "oShip".
    CurrentEventContext = {2, 3, 11, nullptr, false};

    ReportRuntimeError("broken", false);
    const std::string context =
        "ERROR in\naction number 1\nof Alarm Event for alarm 11\nfor object oShip:\n\n\nbroken\n";
    EXPECT_NE(errors.Report().find(context), std::string::npos) << errors.Report();

    // Object 4 was not inserted into the map, so the report must fall back to "<undefined>" and
    // still be written.
    CurrentEventContext = {0, 4, 0, nullptr, false};
    ReportRuntimeError("again", false);
    EXPECT_NE(errors.Report().find("of Create Event\nfor object <undefined>:"), std::string::npos) << errors.Report();
    CurrentEventContext = {};

    // The installed name routines are replaced by the two above, so finding rm_4 or tl_7 in a
    // report proves that the name was fetched through the record.
    g_VmServices.roomName = RoomName;
    g_VmServices.timelineName = TimeLineName;
    CurrentEventContext = {EVENT_CONTEXT_ROOM_CREATION, -1, -1, nullptr, false};
    // The context carries -1 for its object here; the room comes from this global, and index 4
    // becomes rm_4.
    CurrentRoomIndex = 4;
    ReportRuntimeError("in the room", true);
    EXPECT_NE(errors.Report().find("FATAL ERROR in Room Creation Code for room rm_4\n"), std::string::npos)
        << errors.Report();
    errors.Clear();
    // For a time line moment the second field is the time line's index and the third the step,
    // giving tl_7 and 30.
    CurrentEventContext = {100000, 7, 30, nullptr, false};
    ReportRuntimeError("in the moment", false);
    EXPECT_NE(errors.Report().find("at time step30\nof time line tl_7:"), std::string::npos) << errors.Report();

    // Both slots are emptied while the time line context is still current. The report has to cope
    // with an empty slot and write "<undefined>" for the name.
    g_VmServices.roomName = VmServices().roomName;
    g_VmServices.timelineName = VmServices().timelineName;
    ReportRuntimeError("unnamed", false);
    EXPECT_NE(errors.Report().find("of time line <undefined>:"), std::string::npos) << errors.Report();
    // The teardown resets only the services records, so the context, the room index and the object
    // map are put back here.
    CurrentEventContext = {};
    CurrentRoomIndex = -1;
    ObjectIndexMap.Clear(HashClearMode::Delete);
}

TEST_F(ServicesTest, TheViewEventsSeeACameraBroughtUpToDateAfterItsViewChanged)
{
    ASSERT_TRUE(Services_Install());
    CCamera* camera = g_CameraManager.CreateCamera();
    camera->SetViewX(100);
    camera->SetViewY(40);
    camera->SetViewWidth(200);
    camera->SetViewHeight(100);
    camera->RebuildFromView();
    // Moved without a rebuild: the view is marked changed.
    camera->SetViewX(300);
    // The flag is what viewCamera must act on: it has to rebuild the matrices before it hands out
    // the inverse, and leave the flag cleared.
    camera->m_viewDirty = true;
    float inverse[16] = {};
    ASSERT_TRUE(g_InstanceServices.viewCamera(camera->GetId(), inverse));
    EXPECT_FALSE(camera->IsViewDirty());
    // The clip square's centre and half-axes in the room.
    EXPECT_FLOAT_EQ(inverse[12], 400.0f);
    // The centre is the view's corner plus half its size: 300 + 200 / 2 = 400 across and 40 + 100
    // / 2 = 90 down. A stale matrix would still give 200 across.
    EXPECT_FLOAT_EQ(inverse[13], 90.0f);
    // The half-axes are half the width and half the height, 100 and 50. Their signs depend on the
    // projection's direction, so only the sizes are compared.
    EXPECT_FLOAT_EQ(std::fabs(inverse[0]), 100.0f);
    EXPECT_FLOAT_EQ(std::fabs(inverse[5]), 50.0f);
    // An id that no camera has must answer false.
    EXPECT_FALSE(g_InstanceServices.viewCamera(camera->GetId() + 1, inverse));
    g_CameraManager.FreeAll();
}

}  // namespace
