// The collecting form of the instance iteration (see InstanceIterator.h).
#include "instance/InstanceIterator.h"

void InstanceIterator_CollectLive(int32_t target, CInstance* self, CInstance* other, List<CInstance>* list)
{
    InstanceIterator_ForEach(target, self, other, [&](CInstance* instance) {
        if (instance->IsActive())
            list->Add(instance);
        return true;
    });
}
