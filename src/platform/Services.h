// The one place where the layers below learn what they must ask of the
// layers above them. Each lower layer declares one services record of
// function pointers (vm/VmServices.h, audio/AudioServices.h, render/RenderServices.h,
// data/DataServices.h, instance/InstanceServices.h, room/RoomServices.h,
// draw/DrawServices.h); Services_Install fills every slot of every record
// once, at the process start, and checks, from each record's list of slots,
// that none is left at its stand-in (vm/ServicesRecord.h).
//
// Main thread only.
#pragma once

// Fills every record. False, after a message on the release console naming
// the first record and slot left at its stand-in, when one is.
bool Services_Install();
// The first slot left at its stand-in as "record.slot" (for the message and
// its test), or null when every slot is filled.
const char* Services_FindEmptySlot();
