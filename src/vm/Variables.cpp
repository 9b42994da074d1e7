// Built-in variable registry, instance and global variable access, scope
// chain, flag bytes.
#include "vm/Variables.h"

#include <cstring>
#include <initializer_list>

#include "debug/Console.h"
#include "vm/GC.h"
#include "vm/GameObject.h"
#include "vm/Instance.h"
#include "vm/ObjectBase.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"

BuiltinVariable BuiltinVariables[BUILTIN_VARIABLE_MAX];
int32_t BuiltinVariableCount = 0;
bool VariableMissingTarget = false;
NBObjectBase* GlobalObject = nullptr;
NBObjectBase* GlobalScopeChain = nullptr;

namespace {

constexpr int32_t kVariableFlagCount = 10000;
uint8_t g_variableFlags[kVariableFlagCount];

// The member slot of a user variable, or null for a built-in id or an object
// without slots.
ScriptValue* UserSlot(NBObjectBase* object, int32_t id)
{
    int32_t slot = id - VARIABLE_ID_USER_BASE;
    if (object == nullptr || slot < 0 || object->m_slotCount <= 0)
        return nullptr;
    return object->SlotRef(slot);
}

// A set slot of the object, without making a member for a missing one.
ScriptValue* ExistingUserSlot(NBObjectBase* object, int32_t id)
{
    int32_t slot = id - VARIABLE_ID_USER_BASE;
    if (object == nullptr || slot < 0 || object->m_slotCount <= 0)
        return nullptr;
    if (object->m_slots != nullptr && slot < object->m_slotCapacity)
        return &object->m_slots[slot];
    if (object->m_memberMap == nullptr)
        return nullptr;
    int index = object->m_memberMap->FindIndex(slot);
    return index >= 0 ? object->m_memberMap->Entries()[index].value : nullptr;
}

void MakeUnset(ScriptValue* value)
{
    ReleaseValue(value);
    value->bits = 0;
    value->flags = 0;
    value->kind = KIND_UNSET;
}

CInstance* FirstActive(CInstance* first)
{
    for (CInstance* instance = first; instance != nullptr; instance = instance->m_nextInRoom) {
        if (instance->IsActive())
            return instance;
    }
    return nullptr;
}

// Stores into a global-like slot keeping its flags (7 for a slot that was
// unset).
void StoreKeepingFlags(NBObjectBase* holder, ScriptValue* slot, int32_t arrayIndex, const ScriptValue* value)
{
    GC_PushRoot(holder);
    uint32_t flags = slot->Kind() == KIND_UNSET ? 7u : slot->flags;
    SetIndexedValue(slot, value, arrayIndex);
    slot->flags = flags;
    GC_PopRoot();
}

}  // namespace

// ---------------------------------------------------------------------------
// Registry

void RegisterBuiltinVariable(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter)
{
    if (BuiltinVariableCount >= BUILTIN_VARIABLE_MAX) {
        ReleaseConsole->Output("INTERNAL ERROR: Adding too many variables\n");
        return;
    }
    BuiltinVariable& record = BuiltinVariables[BuiltinVariableCount];
    MemFree(record.name);
    record.name = VM_StrDup(name);
    record.getter = getter;
    record.setter = setter;
    record.canSet = setter != nullptr;
    ++BuiltinVariableCount;
}

int32_t FindBuiltinVariable(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int32_t i = 0; i < BuiltinVariableCount; ++i) {
        if (BuiltinVariables[i].name != nullptr && strcmp(BuiltinVariables[i].name, name) == 0)
            return i;
    }
    return -1;
}

const char* BuiltinVariable_Name(int32_t index)
{
    if (index < 0 || index >= BuiltinVariableCount || BuiltinVariables[index].name == nullptr)
        return "<unknown built-in variable>";
    return BuiltinVariables[index].name;
}

void BuiltinVariables_Clear()
{
    for (BuiltinVariable& record : BuiltinVariables) {
        MemFree(record.name);
        record = BuiltinVariable{};
    }
    BuiltinVariableCount = 0;
}

// ---------------------------------------------------------------------------
// One object

bool Variable_Get(CInstance* instance, int32_t id, int32_t arrayIndex, ScriptValue* out)
{
    if (id >= 0 && id < VARIABLE_ID_USER_BASE) {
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
    if (id >= 0 && id < VARIABLE_ID_USER_BASE) {
        if (id >= BuiltinVariableCount || !BuiltinVariables[id].canSet)
            return false;
        return BuiltinVariables[id].setter(instance, arrayIndex, value);
    }
    NBObjectBase* object = Instance_Object(instance);
    ScriptValue* slot = UserSlot(object, id);
    if (slot != nullptr) {
        GC_PushRoot(object);
        SetIndexedValue(slot, value, arrayIndex);
        GC_PopRoot();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Targets

namespace {

// The first instance of a target for reading, or null.
CInstance* FirstOfTarget(int32_t target)
{
    if (target == -3)
        return FirstActive(RoomActiveInstances.first);
    if (target >= VARIABLE_ID_USER_BASE) {
        CInstance* instance = InstanceIdMap_Find(target);
        return instance != nullptr && (instance->m_instanceFlags & INSTANCE_DESTROYED) == 0 ? instance : nullptr;
    }
    if (target < 0)
        return nullptr;
    if (CObject* object = ObjectIndexMap_Find(target)) {
        for (auto* node = object->m_instances.Head(); node != nullptr; node = node->next) {
            if (node->item != nullptr && node->item->IsActive())
                return node->item;
        }
    }
    PendingInstanceLists& pending = PendingInstanceList();
    for (List<CInstance>* list : {&pending.changedObject, &pending.reactivated}) {
        for (int i = 0; i < list->Count(); ++i) {
            CInstance* instance = list->Get(i);
            if (!instance->IsActive())
                continue;
            CObject* object = ObjectIndexMap_Find(instance->m_objectIndex);
            if (instance->m_objectIndex == target || (object != nullptr && object->HasAncestor(target)))
                return instance;
        }
    }
    return nullptr;
}

}  // namespace

bool Variable_GetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, ScriptValue* out)
{
    VariableMissingTarget = false;
    if (target < 0 && target != -3)
        return false;
    CInstance* instance = FirstOfTarget(target);
    if (instance == nullptr) {
        VariableMissingTarget = true;
        return false;
    }
    return Variable_Get(instance, id, arrayIndex, out);
}

bool Variable_SetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, const ScriptValue* value)
{
    if (target < 0 && target != -3)
        return false;
    bool result = false;
    bool found = false;
    if (target == -3) {
        for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = instance->m_nextInRoom) {
            if (instance->IsActive()) {
                found = true;
                result = Variable_Set(instance, id, arrayIndex, value);
            }
        }
        if (!found)
            ReportError("Unable to find any instance for object index '%d'", target);
        return result;
    }
    if (target >= VARIABLE_ID_USER_BASE) {
        CInstance* instance = FirstOfTarget(target);
        if (instance == nullptr) {
            ReportError("Unable to find any instance for object index '%d'", target);
            return false;
        }
        return Variable_Set(instance, id, arrayIndex, value);
    }
    CObject* object = ObjectIndexMap_Find(target);
    if (object != nullptr) {
        for (auto* node = object->m_instances.Head(); node != nullptr; node = node->next) {
            if (node->item != nullptr && node->item->IsActive()) {
                found = true;
                result = Variable_Set(node->item, id, arrayIndex, value);
            }
        }
    }
    PendingInstanceLists& pending = PendingInstanceList();
    for (List<CInstance>* list : {&pending.changedObject, &pending.reactivated}) {
        for (int i = 0; i < list->Count(); ++i) {
            CInstance* instance = list->Get(i);
            if (!instance->IsActive())
                continue;
            CObject* own = ObjectIndexMap_Find(instance->m_objectIndex);
            if (instance->m_objectIndex == target || (own != nullptr && own->HasAncestor(target))) {
                found = true;
                result = Variable_Set(instance, id, arrayIndex, value);
            }
        }
    }
    if (!found) {
        ReportError("Unable to find any instance for object index '%d' name '%s'", target,
                    object != nullptr && object->m_name != nullptr ? object->m_name : "(null)");
    }
    return result;
}

const char* Variable_TargetObjectName(int32_t target)
{
    if (target == -3) {
        CInstance* instance = FirstActive(RoomActiveInstances.first);
        if (instance == nullptr) {
            VariableMissingTarget = true;
            return "<unknown_object>";
        }
        return Object_GetName(instance->m_objectIndex);
    }
    if (target >= VARIABLE_ID_USER_BASE) {
        CInstance* instance = InstanceIdMap_Find(target);
        if (instance != nullptr && (instance->m_instanceFlags & INSTANCE_DESTROYED) == 0)
            return Object_GetName(instance->m_objectIndex);
        return "<unknown_object>";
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
    GlobalObject = NBObjectBase::Alloc(slotCount, KIND_UNSET, true);
    GlobalObject->m_className = "Object";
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
    return GetIndexedValue(out, slot, arrayIndex);
}

void Variable_SetGlobal(int32_t id, int32_t arrayIndex, const ScriptValue* value)
{
    ScriptValue* slot = UserSlot(GlobalObject, id);
    if (slot != nullptr)
        StoreKeepingFlags(GlobalObject, slot, arrayIndex, value);
}

bool Variable_GetFromScopeChain(int32_t id, int32_t arrayIndex, ScriptValue* out)
{
    MakeUnset(out);
    int32_t steps = ObjectTable.count;  // a longer chain can only be a loop
    for (NBObjectBase* object = GlobalScopeChain; object != nullptr && steps-- >= 0; object = object->m_prototype) {
        ScriptValue* slot = ExistingUserSlot(object, id);
        if (slot == nullptr || slot->Kind() == KIND_UNSET)
            continue;
        return GetIndexedValue(out, slot, arrayIndex);
    }
    return false;
}

void Variable_SetInScopeChain(int32_t id, int32_t arrayIndex, const ScriptValue* value)
{
    int32_t steps = ObjectTable.count;
    for (NBObjectBase* object = GlobalScopeChain; object != nullptr && steps-- >= 0; object = object->m_prototype) {
        ScriptValue* slot = ExistingUserSlot(object, id);
        if (slot != nullptr && slot->Kind() != KIND_UNSET) {
            StoreKeepingFlags(object, slot, arrayIndex, value);
            return;
        }
    }
    ScriptValue* slot = UserSlot(GlobalScopeChain, id);
    if (slot != nullptr)
        StoreKeepingFlags(GlobalScopeChain, slot, arrayIndex, value);
}

bool Variable_DeleteInScopeChain(int32_t id, int32_t arrayIndex)
{
    (void)arrayIndex;
    int32_t steps = ObjectTable.count;
    for (NBObjectBase* object = GlobalScopeChain; object != nullptr && steps-- >= 0; object = object->m_prototype) {
        ScriptValue* slot = ExistingUserSlot(object, id);
        if (slot == nullptr || slot->Kind() == KIND_UNSET)
            continue;
        if ((slot->flags & 2) == 0)
            return false;
        GC_PushRoot(object);
        MakeUnset(slot);
        GC_PopRoot();
        return true;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Flag bytes

void VariableFlags_Init()
{
    memset(g_variableFlags, 0, sizeof(g_variableFlags));
}

uint8_t VariableFlags_Get(int32_t id)
{
    int32_t n = id - VARIABLE_ID_USER_BASE;
    return n >= 0 && n < kVariableFlagCount ? g_variableFlags[n] : 0;
}

void VariableFlags_Set(int32_t id, uint8_t flag)
{
    int32_t n = id - VARIABLE_ID_USER_BASE;
    if (n >= 0 && n < kVariableFlagCount)
        g_variableFlags[n] = flag;
}
