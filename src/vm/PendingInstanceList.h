// The step's pending instance lists: the instances whose object changed in
// this step, those activated again in this step, and those whose depth
// changed (or that must be put on a layer again). Scripts queue changes here
// while a phase runs; the frame step applies them after it.
//
// Invariant: a list holds an instance at most once; an instance's
// destructor takes it off every list (PendingInstanceList_Forget).
#pragma once

#include "vm/List.h"

class CInstance;

struct PendingInstanceLists {
    List<CInstance> changedObject;
    List<CInstance> reactivated;
    List<CInstance> depthChanged;
};
PendingInstanceLists& PendingInstanceList();
// Appends the instance unless the list holds it; its index in the list.
int PendingInstanceList_AddUnique(List<CInstance>& list, CInstance* instance);
// Drops every slot holding the instance, the rest moving down in order.
void PendingInstanceList_Remove(List<CInstance>& list, CInstance* instance);
// Takes the instance off every pending list (the destructor calls it).
void PendingInstanceList_Forget(CInstance* instance);
