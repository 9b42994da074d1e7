// The skeleton sprites' instance events as posing performs them: on the
// instance as self and other, event_data reading the animation event's map
// while it runs and -1 after it, the update event leaving event_data as it
// finds it.
#include <gtest/gtest.h>

#include <string>

#include "data/Objects.h"
#include "data/RoomTable.h"
#include "data/SkeletonInstance.h"
#include "instance/CurrentRoom.h"
#include "instance/EventLogFixture.h"
#include "instance/InstanceVariables.h"
#include "instance/SkeletonEvents.h"
#include "vm/InstanceIdMap.h"

namespace {

using Strings = std::vector<std::string>;

class SkeletonEventsTest : public EventLogFixture {
public:
    void SetUp() override
    {
        BuiltinFunction_Register("probe", ProbeBuiltin, 1, 0);
        EventLogFixture::SetUp();
        OpenRunningRoom();
    }

    void FreeRunning() override
    {
        FreeRunningRoom();
        EventDataMap = -1;
    }

    // probe(text): logs the text, event_data, and whether self and other
    // are one instance.
    static void ProbeBuiltin(ScriptValue*, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
    {
        if (argCount > 0)
            EventLog().push_back(std::string(GetArgString(args, 0)) + " " + std::to_string(EventDataMap) +
                                 (self == other ? " self" : " other"));
    }
};

std::string ProbeEntry(const std::string& entry, const std::string& text)
{
    return ".entry " + entry + "\n    push.s \"" + text + "\"\n    conv.s.v\n    call.i probe 1\n    popz.v\n" +
           "    exit.i\n";
}

TEST_F(SkeletonEventsTest, EventDataReadsTheMapOnlyWhileTheAnimationEventRuns)
{
    LoadGame("code\n" + ProbeEntry("o_update", "update") + ProbeEntry("o_event", "event") +
             "end\n"
             "object o_hero\n event other 58 code=o_update\n event other 59 code=o_event\nend\n");
    ObjectLists_Build();
    CInstance* hero = Instance_Create(0.0f, 0.0f, 100001, Object_FindByName("o_hero"), true);
    RoomActiveInstances.InsertByDepth(hero);
    InstanceIdMap.Insert(hero->m_id, hero);

    SkeletonEvents_Perform(hero, SKELETON_EVENT_ANIMATION_EVENT, 7);
    EXPECT_EQ(EventDataMap, -1) << "event_data is -1 after the animation event";
    // An update event performed while another event's map is current.
    EventDataMap = 4;
    SkeletonEvents_Perform(hero, SKELETON_EVENT_ANIMATION_UPDATE, -1);
    EXPECT_EQ(EventDataMap, 4);
    EXPECT_EQ(Log(), (Strings{"event 7 self", "update 4 self"}));
}

}  // namespace
