// The one place where the layers below learn what they must ask of the
// layers above them. Each lower layer declares one services record of
// function pointers (vm/VmServices.h, render/RenderServices.h,
// data/DataServices.h, instance/InstanceServices.h, room/RoomServices.h,
// draw/DrawServices.h); Services_Install fills every slot of every record
// once, at the process start, and checks that none is left empty.
//
// Main thread only.
#pragma once

// Fills every record. False, after a message on the release console naming
// the first record and slot left empty, when one is.
bool Services_Install();
// The first empty slot as "record.slot" (for the message and its test), or
// null when every slot is filled.
const char* Services_FindEmptySlot();
