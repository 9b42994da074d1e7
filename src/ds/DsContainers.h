// The six container kinds scripts hold by id: lists, stacks, queues,
// priority queues, maps and grids, one file pair each. Every slot is a
// ScriptValue held by copy (strings and arrays shared by reference count),
// except in a list that has held only bare numbers, which keeps them as
// doubles (CDS_List). What they share (the marks, the epsilon, storing and
// comparing values) is in ds/DsValue.h; nested ownership in ds/DsNest.h.
#pragma once

#include "ds/DsGrid.h"
#include "ds/DsList.h"
#include "ds/DsMap.h"
#include "ds/DsNest.h"
#include "ds/DsPriority.h"
#include "ds/DsQueue.h"
#include "ds/DsStack.h"
#include "ds/DsValue.h"
