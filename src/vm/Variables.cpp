// Instance and global variable access and the scope chain. The built-in
// variable registry is in BuiltinVariablesRegistry.cpp, the flag bytes in
// VariableFlags.cpp, the globals of a saved game in GlobalVariablesSave.cpp.
#include "vm/Variables.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "console/Console.h"
#include "vm/BuiltinFunction.h"
#include "vm/VMCalls.h"
#include "vm/GC.h"
#include "vm/GameObject.h"
#include "vm/IBuffer.h"
#include "vm/InstanceIdMap.h"
#include "vm/InstanceRecord.h"
#include "vm/ObjectBase.h"
#include "vm/JSRuntime.h"
#include "vm/PendingInstanceList.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"
#include "vm/ValueSerialise.h"
#include "vm/VarId.h"
#include "vm/cArray.h"

bool VariableMissingTarget = false;
NBObjectBase* GlobalObject = nullptr;
NBObjectBase* GlobalScopeChain = nullptr;

namespace {

constexpr int32_t kOldestGeneration = GC_GENERATION_COUNT - 1;
// Flags of a global stored into a slot that was unset: enumerable,
// configurable, writable.
constexpr uint32_t kNewGlobalFlags = 7;
// The attribute bit that lets a variable be deleted.
constexpr uint32_t kDeletableFlag = 2;

bool IsBuiltinId(int32_t id)
{
    return id >= 0 && id < BUILTIN_VARIABLE_MAX;
}

// The member slot of a user variable, made when missing, or null for any
// other id or an object without slots.
ScriptValue* UserSlot(NBObjectBase* object, int32_t id)
{
    if (object == nullptr || id < VARIABLE_ID_USER_BASE || object->m_slotCount <= 0)
        return nullptr;
    return object->SlotRef(id - VARIABLE_ID_USER_BASE);
}

// A slot of the object that exists already, without making a member for a
// missing one.
ScriptValue* ExistingUserSlot(NBObjectBase* object, int32_t id)
{
    if (object == nullptr || id < VARIABLE_ID_USER_BASE || object->m_slotCount <= 0)
        return nullptr;
    return Object_ExistingSlot(object, id - VARIABLE_ID_USER_BASE);
}

bool IsSet(const ScriptValue* slot)
{
    return slot != nullptr && slot->Kind() != KIND_UNSET;
}

void VariablesMakeUnset(ScriptValue* value)
{
    ReleaseValue(value);
    SetValueUnset(value);
}

// Stores into a global-like slot with its holder as collector root; the slot
// keeps its flags, or gets kNewGlobalFlags when it was unset.
void StoreKeepingFlags(NBObjectBase* holder, ScriptValue* slot, int32_t arrayIndex, const ScriptValue* value)
{
    GC_PushRoot(holder);
    const uint32_t flags = slot->Kind() == KIND_UNSET ? kNewGlobalFlags : slot->flags;
    SetIndexedValue(slot, value, arrayIndex);
    slot->flags = flags;
    GC_PopRoot();
}

// The scope chain from its head, each object once: a longer walk than the
// object table holds can only be a loop.
template <typename Visit>
void WalkScopeChain(Visit visit)
{
    int32_t steps = ObjectTable.count;
    for (NBObjectBase* object = GlobalScopeChain; object != nullptr && steps-- >= 0; object = object->m_scope) {
        if (!visit(object))
            return;
    }
}

// The first object of the chain whose slot for the id holds a set value.
NBObjectBase* ScopeHolder(int32_t id, ScriptValue** slotOut)
{
    NBObjectBase* holder = nullptr;
    *slotOut = nullptr;
    WalkScopeChain([&](NBObjectBase* object) {
        ScriptValue* slot = ExistingUserSlot(object, id);
        if (!IsSet(slot))
            return true;
        holder = object;
        *slotOut = slot;
        return false;
    });
    return holder;
}

ScriptValue PairValue(NBObjectBase* pair)
{
    ScriptValue value;
    value.obj = pair;
    value.kind = KIND_OBJECT;
    return value;
}

// A pair without a getter reads undefined.
void CallAccessorGetter(NBObjectBase* self, ScriptValue* out, NBObjectBase* pair)
{
    ReleaseValue(out);
    SetValueUndefined(out);
    const ScriptValue pairValue = PairValue(pair);
    g_JsServices.callGetter(self, out, &pairValue);
}

// Without a setter a write does nothing.
void CallAccessorSetter(NBObjectBase* self, const ScriptValue* value, NBObjectBase* pair)
{
    const ScriptValue pairValue = PairValue(pair);
    g_JsServices.callSetter(self, value, &pairValue);
}

// An unset global named like a built-in function reads as a method value
// that calls the built-in. Scripts and extension functions have no built-in
// routine, so their names give nothing here.
bool BuiltinFunctionFallback(int32_t id, ScriptValue* out)
{
    int32_t function = -1;
    if (!BuiltinFunction_FindByName(VarId_GetName(nullptr, -5, id), &function) || function < 0 ||
        function >= BuiltinFunctionCount)
        return false;
    const char* name = nullptr;
    BuiltinRoutine routine = nullptr;
    int32_t argCount = 0;
    int32_t flag = 0;
    BuiltinFunction_GetInfo(function, &name, &routine, &argCount, &flag);
    if (routine == nullptr)
        return false;
    CScriptRef* method = NewScriptRefValue(out);
    // A built-in's routine takes its self and other as instances; every
    // instance is an object at the same address, so the object runtime's
    // native shape calls it unchanged.
    method->m_nativeRoutine = reinterpret_cast<NativeRoutine>(routine);
    return true;
}

CInstance* FirstActive(CInstance* first)
{
    for (CInstance* instance = first; instance != nullptr; instance = Instance_Record(instance)->m_nextInRoom) {
        if (Instance_Record(instance)->IsActive())
            return instance;
    }
    return nullptr;
}

CInstance* LiveInstance(int32_t id)
{
    CInstance* instance = InstanceIdMap_Find(id);
    if (instance == nullptr || (Instance_Record(instance)->m_instanceFlags & INSTANCE_DESTROYED) != 0)
        return nullptr;
    return instance;
}

// Whether an instance of the step's pending lists stands for the object
// index: its own object is the target, or (unless ownOnly) one of its
// object's ancestors is.
bool PendingMatches(const CInstance* instance, int32_t target, bool ownOnly)
{
    const InstanceRecord* record = Instance_Record(instance);
    if (!record->IsActive())
        return false;
    if (record->m_objectIndex == target)
        return true;
    if (ownOnly)
        return false;
    const CObject* object = ObjectIndexMap_Find(record->m_objectIndex);
    return object != nullptr && object->HasAncestor(target);
}

// Calls visit for every instance a target means, in order, until it returns
// false. `pending` lists the step's lists to search after an object's own
// list; ownOnly restricts their matches to the object itself.
template <typename Visit>
void ForEachOfTarget(int32_t target, std::initializer_list<List<CInstance>*> pending, bool ownOnly, Visit visit)
{
    if (target == -3) {
        for (CInstance* instance = RoomActiveInstances.first; instance != nullptr;
             instance = Instance_Record(instance)->m_nextInRoom) {
            if (Instance_Record(instance)->IsActive() && !visit(instance))
                return;
        }
        return;
    }
    if (target >= VARIABLE_ID_USER_BASE) {
        if (CInstance* instance = LiveInstance(target))
            visit(instance);
        return;
    }
    if (target < 0)
        return;
    if (CObject* object = ObjectIndexMap_Find(target)) {
        for (auto* node = object->m_instances.Head(); node != nullptr; node = node->next) {
            if (node->item != nullptr && Instance_Record(node->item)->IsActive() && !visit(node->item))
                return;
        }
    }
    for (List<CInstance>* list : pending) {
        for (int i = 0; i < list->Count(); ++i) {
            CInstance* instance = list->Get(i);
            if (instance != nullptr && PendingMatches(instance, target, ownOnly) && !visit(instance))
                return;
        }
    }
}

CInstance* FirstOfTarget(int32_t target, bool ownOnly)
{
    PendingInstanceLists& pending = PendingInstanceList();
    CInstance* first = nullptr;
    ForEachOfTarget(target, {&pending.changedObject, &pending.reactivated}, ownOnly, [&](CInstance* instance) {
        first = instance;
        return false;
    });
    return first;
}

}  // namespace

// ---------------------------------------------------------------------------
// One object

bool Variable_Get(CInstance* instance, int32_t id, int32_t arrayIndex, ScriptValue* out)
{
    if (IsBuiltinId(id)) {
        if (id >= BuiltinVariableCount || BuiltinVariables[id].getter == nullptr)
            return false;
        return BuiltinVariables[id].getter(instance, arrayIndex, out);
    }
    ScriptValue* slot = UserSlot(Instance_Object(instance), id);
    if (slot == nullptr)
        return false;
    return GetIndexedValue(out, slot, arrayIndex);
}

bool Variable_Set(CInstance* instance, int32_t id, int32_t arrayIndex, const ScriptValue* value)
{
    if (IsBuiltinId(id)) {
        if (id >= BuiltinVariableCount || !BuiltinVariables[id].canSet)
            return false;
        return BuiltinVariables[id].setter(instance, arrayIndex, value);
    }
    NBObjectBase* object = Instance_Object(instance);
    if (object == nullptr || id < VARIABLE_ID_USER_BASE)
        return false;
    if (object->m_slotCount <= 0)
        return true;
    ScriptValue* slot = UserSlot(object, id);
    GC_PushRoot(object);
    SetIndexedValue(slot, value, arrayIndex);
    GC_PopRoot();
    return true;
}

// ---------------------------------------------------------------------------
// Targets

bool Variable_GetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, ScriptValue* out)
{
    VariableMissingTarget = false;
    if (target < 0 && target != -3)
        return false;
    CInstance* instance = FirstOfTarget(target, false);
    if (instance == nullptr) {
        VariableMissingTarget = true;
        return false;
    }
    return Variable_Get(instance, id, arrayIndex, out);
}

bool Variable_GetChecked(int32_t target, int32_t id, int32_t arrayIndex, ScriptValue* out)
{
    ArrayIndexError.pending = false;
    if (Variable_GetOnTarget(target, id, arrayIndex, out))
        return true;
    if (ArrayIndexError.pending) {
        ReportError("Variable Index [%d,%d] out of range [%d,%d] - %d.%d(%d,%d)", ArrayIndexError.row,
                    ArrayIndexError.column, ArrayIndexError.rowCount, ArrayIndexError.rowLength, target, id, id,
                    arrayIndex);
    } else if (VariableMissingTarget) {
        ReportError("Unable to find any instance for object index '%d' name '%s'", target, Object_GetName(target));
    } else {
        ReportError("Variable Get %d (%d, %d)", target, id, arrayIndex);
    }
    return false;
}

bool Variable_SetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, const ScriptValue* value)
{
    if (target < 0 && target != -3)
        return false;
    bool result = false;
    bool found = false;
    PendingInstanceLists& pending = PendingInstanceList();
    ForEachOfTarget(target, {&pending.changedObject, &pending.reactivated}, false, [&](CInstance* instance) {
        found = true;
        result = Variable_Set(instance, id, arrayIndex, value);
        return true;
    });
    if (found)
        return result;
    if (target == -3 || target >= VARIABLE_ID_USER_BASE) {
        ReportError("Unable to find any instance for object index '%d'", target);
    } else {
        const CObject* object = ObjectIndexMap_Find(target);
        ReportError("Unable to find any instance for object index '%d' name '%s'", target,
                    object != nullptr && object->m_name != nullptr ? object->m_name : "(null)");
    }
    return false;
}

bool Variable_GetSlotOnTarget(int32_t target, int32_t slot, int32_t arrayIndex, ScriptValue* out)
{
    VariableMissingTarget = false;
    if ((target < 0 && target != -3) || slot < 0)
        return false;
    CInstance* instance = FirstOfTarget(target, true);
    if (instance == nullptr) {
        VariableMissingTarget = true;
        return false;
    }
    return Variable_Get(instance, slot + VARIABLE_ID_USER_BASE, arrayIndex, out);
}

bool Variable_SetSlotOnTarget(int32_t target, int32_t slot, int32_t arrayIndex, const ScriptValue* value)
{
    if ((target < 0 && target != -3) || slot < 0)
        return false;
    ForEachOfTarget(target, {&PendingInstanceList().changedObject}, true, [&](CInstance* instance) {
        Variable_Set(instance, slot + VARIABLE_ID_USER_BASE, arrayIndex, value);
        return true;
    });
    return true;
}

const char* Variable_TargetObjectName(int32_t target)
{
    if (target == -3) {
        CInstance* instance = FirstActive(RoomActiveInstances.first);
        if (instance == nullptr) {
            VariableMissingTarget = true;
            return "<unknown_object>";
        }
        return Object_GetName(Instance_Record(instance)->m_objectIndex);
    }
    if (target >= VARIABLE_ID_USER_BASE) {
        CInstance* instance = LiveInstance(target);
        return instance != nullptr ? Object_GetName(Instance_Record(instance)->m_objectIndex) : "<unknown_object>";
    }
    if (target >= 0)
        return Object_GetName(target);
    return "<unknown_object>";
}

// ---------------------------------------------------------------------------
// Globals and the scope chain

void Variables_CreateGlobal(int32_t slotCount)
{
    Variables_FreeGlobal();
    GlobalObject = NBObjectBase::Alloc(slotCount > 0 ? slotCount : 0, KIND_UNSET, true);
    GlobalObject->m_generation = kOldestGeneration;
    if (GC_Enabled())
        GC_AddToRememberedSet(kOldestGeneration, GlobalObject);
    GlobalScopeChain = GlobalObject;
}

void Variables_FreeGlobal()
{
    if (GlobalObject != nullptr)
        NBObjectBase::Free(GlobalObject, false);
    GlobalObject = nullptr;
    GlobalScopeChain = nullptr;
}

bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, ScriptValue* out)
{
    ScriptValue* slot = UserSlot(GlobalObject, id);
    if (slot == nullptr)
        return false;
    const bool result = GetIndexedValue(out, slot, arrayIndex);
    if (out->Kind() == KIND_UNSET && BuiltinFunctionFallback(id, out))
        return true;
    return result;
}

void Variable_SetGlobal(int32_t id, int32_t arrayIndex, const ScriptValue* value)
{
    ScriptValue* slot = UserSlot(GlobalObject, id);
    if (slot != nullptr)
        StoreKeepingFlags(GlobalObject, slot, arrayIndex, value);
}

bool Variable_GetFromScopeChain(int32_t id, int32_t arrayIndex, ScriptValue* out)
{
    VariablesMakeUnset(out);
    ScriptValue* slot = nullptr;
    NBObjectBase* holder = ScopeHolder(id, &slot);
    if (holder == nullptr)
        return BuiltinFunctionFallback(id, out);
    // An index outside an array fails here, so the caller can report it.
    if (!GetIndexedValue(out, slot, arrayIndex))
        return false;
    if (Variable_IsAccessorPair(out))
        CallAccessorGetter(holder, out, out->obj);
    return true;
}

void Variable_SetInScopeChain(int32_t id, int32_t arrayIndex, const ScriptValue* value)
{
    ScriptValue* slot = nullptr;
    NBObjectBase* holder = ScopeHolder(id, &slot);
    if (holder == nullptr) {
        holder = GlobalScopeChain;
        slot = UserSlot(holder, id);
        if (slot == nullptr)
            return;
    }
    if (Variable_IsAccessorPair(slot)) {
        CallAccessorSetter(holder, value, slot->obj);
        return;
    }
    StoreKeepingFlags(holder, slot, arrayIndex, value);
}

bool Variable_DeleteInScopeChain(int32_t id, int32_t arrayIndex)
{
    (void)arrayIndex;
    ScriptValue* slot = nullptr;
    NBObjectBase* holder = ScopeHolder(id, &slot);
    if (holder == nullptr)
        return true;
    if ((slot->flags & kDeletableFlag) == 0)
        return false;
    GC_PushRoot(holder);
    VariablesMakeUnset(slot);
    GC_PopRoot();
    return true;
}

bool Variable_IsAccessorPair(const ScriptValue* value)
{
    return value->Kind() == KIND_OBJECT && value->obj != nullptr &&
           value->obj->m_objectKind == OBJECT_KIND_ACCESSOR_PAIR;
}
