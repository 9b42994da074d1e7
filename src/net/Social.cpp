// The service callbacks' queue and its pass (see Social.h).
#include "net/Social.h"

#include <mutex>
#include <vector>

#include "ds/DsHelpers.h"
#include "vm/RuntimeError.h"
#include "vm/Script.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

// Recursive, so a thread already holding it through Social_LockCallbacks, or a script run by the
// pass below, can take it again without deadlock.
std::recursive_mutex s_lock;  // "comsvtlcallbacks"
int32_t s_queue = -1;

bool IsNumber(const ScriptValue* value)
{
    const uint32_t kind = value->Kind();
    return kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64 || kind == KIND_BOOL;
}

// The value starts as undefined so that it is valid to inspect even if the dequeue stores nothing.
// The caller must release it.
ScriptValue Take(int32_t queue)
{
    ScriptValue value;
    value.flags = 0;
    SetValueUndefined(&value);
    Ds_QueueDequeue(queue, &value);
    return value;
}

}  // namespace

// Each call needs a matching Social_UnlockCallbacks on the same thread.
void Social_LockCallbacks()
{
    s_lock.lock();
}

void Social_UnlockCallbacks()
{
    s_lock.unlock();
}

int32_t Social_CallbackQueue()
{
    return s_queue;
}

void Social_SetCallbackQueue(int32_t queueId)
{
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    s_queue = queueId;
}

// Each callback is queued as a script index, an argument count and then the arguments: 12, 2, "a",
// "b" runs script 12 with two values. The lock is held while scripts run, so other threads wait to
// take it.
void Social_ProcessCallbacks()
{
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    while (s_queue >= 0 && Ds_QueueSize(s_queue) > 0) {
        ScriptValue script = Take(s_queue);
        const bool isScript = IsNumber(&script) && ValueToReal(&script) >= 0;
        const int32_t index = isScript ? ValueToInt32(&script) : -1;
        ReleaseValue(&script);
        // A value that is no script index is dropped alone, and the next queued value is tried as
        // one.
        if (!isScript)
            continue;
        ScriptValue count = Take(s_queue);
        int32_t n = IsNumber(&count) ? ValueToInt32(&count) : 0;
        ReleaseValue(&count);
        // The count comes from outside: never more values than are queued.
        if (n < 0)
            n = 0;
        if (n > Ds_QueueSize(s_queue))
            n = Ds_QueueSize(s_queue);
        std::vector<ScriptValue> values;
        for (int32_t i = 0; i < n; ++i)
            values.push_back(Take(s_queue));
        ScriptArguments arguments{n, values.data()};
        ScriptValue result;
        result.flags = 0;
        SetValueUndefined(&result);
        // Cleared first so that a failure reports only text left by this script.
        RuntimeError_SetLastString(nullptr);
        if (!Script_Execute(index, nullptr, nullptr, &result, &arguments) && RuntimeError_LastText()[0] != '\0')
            ReportRuntimeError(RuntimeError_LastText(), false);
        ReleaseValue(&result);
        for (ScriptValue& value : values)
            ReleaseValue(&value);
    }
}
