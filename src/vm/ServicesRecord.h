// What every services record shares (VmServices.h, RenderServices.h,
// DataServices.h, InstanceServices.h, physics/PhysicsServices.h, RoomServices.h,
// DrawServices.h).
//
// A record is a struct of function pointers only, one a slot, followed by
// its one list of slot names (a macro taking X, as host/HostGpuGL.h lists its
// entry points). The list is checked against the record at compile time
// (SERVICES_RECORD_LISTED: as many names as the record has slots, each a
// member) and the start-up check and its test are generated from it.
//
// Every slot starts at a stand-in: ServicesSlot_Nothing (does nothing and
// answers 0, false or null) or, where a lower layer has a fallback of its
// own, a named stand-in declared before the record. Call sites therefore call
// a slot directly, never testing it. A record made fresh (XServices()) is
// the tests' stub filler; the start-up check reports a slot that still holds
// its stand-in after the layers above filled the record.
#pragma once

#include <type_traits>

template <class R, class... A>
R ServicesSlot_Nothing(A...)
{
    if constexpr (!std::is_void_v<R>)
        return R();
}

#define SERVICES_SLOT_COUNT_ONE(name) +1
// Compile-time: the list names every slot of the record once.
#define SERVICES_RECORD_LISTED(Record, LIST)                                                                           \
    static_assert(sizeof(Record) == (0 LIST(SERVICES_SLOT_COUNT_ONE)) * sizeof(void (*)()),                            \
                  #Record " has a slot its list does not name");
