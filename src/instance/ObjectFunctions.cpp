// The object block of the resource built-ins.
#include "instance/ObjectFunctions.h"

#include "console/Console.h"
#include "data/Objects.h"
#include "instance/Instance.h"
#include "instance/ObjectLists.h"
#include "vm/BuiltinApi.h"
#include "vm/GameObject.h"
#include "vm/InstanceRecord.h"
#include "vm/ObjectBase.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// Lets scripts query, change, create and delete object definitions while the game runs. Routines
// that read arguments check the count first and leave the result untouched when there are too few,
// then find the object by the index in the first argument. Plain fields and flag bits go straight
// to the definition through templates, one instance per field or bit. Changing a parent, deleting
// an object or clearing an event can also alter what the per-event lists and collision pairs are
// derived from, so those paths call ObjectLists_Build after their change.
CObject* ObjectArg(ScriptValue* args)
{
    return ObjectIndexMap_Find(GetArgInt32(args, 0));
}

void F_ObjectExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        Result_SetReal(result, Object_IsValid(GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

void F_ObjectGetName(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        SetStringValue(result, Object_GetName(GetArgInt32(args, 0)));
}

// The integer fields: -1 for a missing object.
template <int32_t CObject::*Field>
void F_ObjectGetField(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const CObject* object = ObjectArg(args);
    // A field that itself holds -1 reads the same as a missing object, so a caller that must tell
    // them apart needs object_exists.
    Result_SetReal(result, object != nullptr ? object->*Field : -1.0);
}

// The value is stored as given: there is no range check and no test that a sprite or mask index
// names anything. A missing object is skipped silently.
template <int32_t CObject::*Field>
void F_ObjectSetField(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    if (CObject* object = ObjectArg(args))
        object->*Field = GetArgInt32(args, 1);
}

// The flag bits: 0 for a missing object.
template <uint32_t Flag>
void F_ObjectGetFlag(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const CObject* object = ObjectArg(args);
    Result_SetReal(result, object != nullptr && (object->m_flags & Flag) != 0 ? 1.0 : 0.0);
}

// Changes one bit and keeps the rest, because m_flags also holds state that ObjectLists_Build
// maintains, such as GAME_OBJECT_FLAG_EVENTS_BUILT. Clearing bit 4 in a value of 7, for example,
// leaves 3.
template <uint32_t Flag>
void F_ObjectSetFlag(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    CObject* object = ObjectArg(args);
    if (object == nullptr)
        return;
    if (GetArgBool(args, 1))
        object->m_flags |= Flag;
    else
        object->m_flags &= ~Flag;
}

void F_ObjectGetPhysics(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const CObject* object = ObjectArg(args);
    Result_SetReal(result, object != nullptr && object->m_physics.enabled ? 1.0 : 0.0);
}

// Walks up the parent links from the object's parent, so an object is not counted as its own
// ancestor. If 5 has parent 3 and 3 has parent 1, asking for (5, 1) compares 3, moves to object 3,
// compares 1 and answers 1. A missing object answers 0.
void F_ObjectIsAncestor(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const CObject* object = ObjectArg(args);
    const int32_t ancestor = GetArgInt32(args, 1);
    double found = 0.0;
    // The parent index is compared before it is looked up, so a parent that
    // names no object still matches; a chain longer than the table can only
    // be a loop, so the walk stops there.
    for (int32_t steps = Object_Count() + 1; object != nullptr && steps > 0; --steps) {
        if (object->m_parentIndex == ancestor) {
            found = 1.0;
            break;
        }
        object = ObjectIndexMap_Find(object->m_parentIndex);
    }
    Result_SetReal(result, found);
}

// Takes the object off its parent's list of children.
void DetachFromParent(CObject* object)
{
    if (object->m_parent == nullptr)
        return;
    // Children are keyed by object index; a negative slot means the parent does not list this one,
    // and nothing is erased. The object's own m_parent and m_parentIndex stay as they were, so the
    // caller must set them afterwards.
    const int slot = object->m_parent->m_children.FindIndex(object->m_index);
    if (slot >= 0)
        object->m_parent->m_children.EraseAt(slot);
}

void F_ObjectSetParent(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const int32_t index = GetArgInt32(args, 0);
    const int32_t parentIndex = GetArgInt32(args, 1);
    // Naming an object as its own parent returns before anything is changed, and without the
    // report that longer cycles get below.
    if (index == parentIndex)
        return;
    CObject* object = ObjectIndexMap_Find(index);
    if (object == nullptr)
        return;
    // Must run while the old parent is still linked in, before any branch below: events handed
    // down by that parent would otherwise mix with those of the new one.
    object->RemoveInheritedEvents();
    // Any negative index means no parent and is stored as -1.
    if (parentIndex < 0) {
        DetachFromParent(object);
        object->m_parentIndex = -1;
        object->m_parent = nullptr;
    } else if (CObject* parent = ObjectIndexMap_Find(parentIndex); parent == nullptr) {
        ReportRuntimeError("Setting a non-existing parent.", false);
    } else if (parent->HasAncestor(index)) {
        // With 3 a child of 1, making 3 the parent of 1 ends here, since 3 already has 1 as an
        // ancestor. Walks along the parent links rely on such loops being refused.
        ReportRuntimeError("Creating a cycle in the parent relation.", false);
    } else {
        // Detaching comes before m_parent is overwritten, because the old parent's child list is
        // reached through that pointer.
        DetachFromParent(object);
        object->m_parentIndex = parentIndex;
        object->m_parent = parent;
        parent->m_children.Insert(index, object);
    }
    // The two refused cases reach this as well: their inherited events were already removed above,
    // and the unchanged parent gives them back here.
    object->InheritParentEvents();
    // Rebuilt after the events are inherited again, so that the frame passes
    // see the events the new parent hands down.
    ObjectLists_Build();
}

// Tells whether deleting the object would leave something pointing at it. It scans the whole
// object table instead of the object's own instance list, so that instances outside that list are
// found too.
bool ObjectInUse(const CObject* object)
{
    for (int32_t i = 0; i < ObjectTable.used; ++i) {
        NBObjectBase* entry = ObjectTable.entries[i];
        // The table has empty entries and objects of other kinds; the cast below is valid only for
        // instances.
        if (entry == nullptr || entry->m_objectKind != OBJECT_KIND_INSTANCE)
            continue;
        const CInstance* instance = Object_AsSelf(entry);
        // An instance counts through its previous object as well as its current one, since both
        // are pointers to a definition.
        if (instance->m_object == object || instance->m_previousObject == object)
            return true;
    }
    bool running = false;
    object->ForEachEvent([&running](int32_t, int32_t, const ObjectEventEntry& entry) {
        // Inherited entries are skipped because they share the event of the object they came from,
        // so a running count there does not concern this object's own code. ForEachEvent visits
        // every entry, hence the accumulated flag.
        running = running || (!entry.inherited && entry.event != nullptr && entry.event->running > 0);
    });
    return running;
}

void F_ObjectAdd(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, Object_Add());
}

// Answers 1 only when the object was really deleted; an invalid index is reported, an object in
// use is only logged, and both answer 0. The checks must precede Object_Delete, as ObjectInUse
// reads the definition.
void F_ObjectDelete(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t index = GetArgInt32(args, 0);
    if (!Object_IsValid(index)) {
        ReportRuntimeError("Trying to delete non-existing object.", false);
        Result_SetReal(result, 0.0);
        return;
    }
    // An object still in use is kept: its instances (in any room, pending,
    // deactivated or destroyed but not yet purged) point at it, and code
    // running its event runs its code.
    if (ObjectInUse(ObjectIndexMap_Find(index))) {
        DebugConsole->Output("object_delete :: object %d has instances or a running event and is kept\n", index);
        Result_SetReal(result, 0.0);
        return;
    }
    const bool deleted = Object_Delete(index);
    // The collision pairs point at objects.
    ObjectLists_Build();
    Result_SetReal(result, deleted ? 1.0 : 0.0);
}

void F_ObjectEventClear(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    const CObject* object = ObjectArg(args);
    // The event stays in the table: clearing an event only rebuilds the
    // lists the frame passes walk.
    if (object != nullptr && object->GetEventAny(GetArgInt32(args, 1), GetArgInt32(args, 2)) != nullptr)
        ObjectLists_Build();
}

void F_ObjectEventAdd(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    DebugConsole->Output("object_event_add :: deprecated function\n");
}

}  // namespace

// The rows are split in three so that the depth pair keeps its place between object_get_visible
// and object_get_persistent in a version-1 game; a version-2 game registers the last block
// directly after the first. Moving a row changes the registration order of those after it.
void ObjectFunctions_Register(bool version2)
{
    static const BuiltinRow kRows[] = {
        {"object_name", F_ObjectGetName, 1, 0},
        {"object_exists", F_ObjectExists, 1, 0},
        {"object_get_name", F_ObjectGetName, 1, 0},
        {"object_get_sprite", F_ObjectGetField<&CObject::m_spriteIndex>, 1, 0},
        {"object_get_solid", F_ObjectGetFlag<GAME_OBJECT_FLAG_SOLID>, 1, 0},
        {"object_get_visible", F_ObjectGetFlag<GAME_OBJECT_FLAG_VISIBLE>, 1, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
    if (!version2) {
        static const BuiltinRow kVersion1Depth[] = {
            {"object_get_depth", F_ObjectGetField<&CObject::m_depth>, 1, 0},
            {"object_set_depth", F_ObjectSetField<&CObject::m_depth>, 2, 1},
        };
        BuiltinFunction_RegisterRows(kVersion1Depth);
    }
    static const BuiltinRow kMore[] = {
        {"object_get_persistent", F_ObjectGetFlag<GAME_OBJECT_FLAG_PERSISTENT>, 1, 0},
        {"object_get_mask", F_ObjectGetField<&CObject::m_maskIndex>, 1, 0},
        {"object_get_parent", F_ObjectGetField<&CObject::m_parentIndex>, 1, 0},
        {"object_get_physics", F_ObjectGetPhysics, 1, 0},
        {"object_is_ancestor", F_ObjectIsAncestor, 2, 0},
        {"object_set_sprite", F_ObjectSetField<&CObject::m_spriteIndex>, 2, 1},
        {"object_set_solid", F_ObjectSetFlag<GAME_OBJECT_FLAG_SOLID>, 2, 1},
        {"object_set_visible", F_ObjectSetFlag<GAME_OBJECT_FLAG_VISIBLE>, 2, 1},
        {"object_set_persistent", F_ObjectSetFlag<GAME_OBJECT_FLAG_PERSISTENT>, 2, 1},
        {"object_set_mask", F_ObjectSetField<&CObject::m_maskIndex>, 2, 1},
        {"object_set_parent", F_ObjectSetParent, 2, 1},
        {"object_set_collisions", F_ObjectSetFlag<GAME_OBJECT_FLAG_COLLISIONS>, 2, 1},
        {"object_add", F_ObjectAdd, 0, 1},
        {"object_delete", F_ObjectDelete, 1, 1},
        {"object_event_clear", F_ObjectEventClear, 3, 1},
        {"object_event_add", F_ObjectEventAdd, 4, 1},
    };
    BuiltinFunction_RegisterRows(kMore);
}
