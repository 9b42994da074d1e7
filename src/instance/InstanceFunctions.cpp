// The entry points the compiled game code calls in place of instance_destroy,
// instance_exists and instance_number (see InstanceFunctions.h).
#include "instance/InstanceFunctions.h"

#include "instance/CommandGame.h"
#include "instance/Instance.h"
#include "instance/InstanceIterator.h"
#include "vm/GameObject.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

// Resolves instance targets for compiled code: destruction converts its arguments and hands over
// to InstanceDestroyTarget, while the other two walk the target and test each visited instance
// with Instance_IsLive.
void Compiled_InstanceDestroy(CInstance* self, CInstance* other, int argCount, const ScriptValue* args)
{
    const int32_t target = argCount > 0 && args != nullptr ? ValueToInt32(&args[0]) : -1;
    const bool events = argCount > 1 && args != nullptr ? ValueToBool(&args[1]) : true;
    InstanceDestroyTarget(self, other, target, events);
}

bool Compiled_InstanceExists(CInstance* self, CInstance* other, int32_t target)
{
    bool found = false;
    InstanceIterator_ForEach(target, self, other, [&](CInstance* instance) {
        // Returning false stops the walk at the first live instance, so a later dead one cannot
        // overwrite found.
        found = Instance_IsLive(instance);
        return !found;
    });
    return found;
}

int32_t Compiled_InstanceNumber(CInstance* self, CInstance* other, int32_t target)
{
    if (target == -1 || target == -2)
        return Instance_IsLive(Instance_FromSelf(target == -1 ? self : other)) ? 1 : 0;
    // Needed before the walk, which would still visit pending instances whose m_objectIndex equals
    // the unknown index.
    if (target >= 0 && target < 100000 && ObjectIndexMap_Find(target) == nullptr)
        return 0;
    int32_t count = 0;
    InstanceIterator_ForEach(target, self, other, [&](CInstance* instance) {
        if (Instance_IsLive(instance))
            ++count;
        return true;
    });
    return count;
}
