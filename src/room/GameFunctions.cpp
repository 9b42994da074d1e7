// The game group's instance, room and game built-ins (see GameFunctions.h).
#include "room/GameFunctions.h"

#include <cfloat>

#include "data/Header.h"
#include "data/Objects.h"
#include "data/SpriteTable.h"
#include "instance/BoundingBox.h"
#include "instance/CommandGame.h"
#include "instance/CurrentRoom.h"
#include "instance/Instance.h"
#include "instance/InstanceFunctions.h"
#include "instance/InstanceIterator.h"
#include "room/Room.h"
#include "room/RoomCommandCreate.h"
#include "vm/BuiltinApi.h"
#include "vm/GameEnd.h"
#include "vm/GameObject.h"
#include "vm/InstanceIdMap.h"
#include "vm/PendingInstanceList.h"
#include "vm/RoomState.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"

namespace {

// The "no instance" result of most lookups here. It is an int32_t, so where an id is chosen
// against it both sides are whole numbers, and Result_SetReal then gets the outcome as a real.
constexpr int32_t kNoone = -4;

// The null test stands first, so a caller may pass an empty lookup result straight in. Instances
// already switched off within the current phase fail the second test even though they still hang
// in the active list.
bool IsLive(const CInstance* instance)
{
    return instance != nullptr && instance->IsActive();
}

// An instance result: its id, or, when instances are handed out as objects,
// the instance itself (null for none).
void ReturnInstance(ScriptValue* result, CInstance* instance, double failure)
{
    // With this header flag set, the script gets an object or a null value and the failure number
    // is not used at all. Without it, the caller's failure value (-1 or kNoone) is what the script
    // sees when there is no instance.
    if ((Header.infoFlags & HEADER_INFO_COLLECTION) != 0) {
        // The old content is released before the fields below overwrite it; afterwards its pointer
        // would be lost. Bits and flags are then cleared so that nothing of the former value
        // remains beside the new kind.
        ReleaseValue(result);
        result->bits = 0;
        result->flags = 0;
        if (instance != nullptr) {
            result->obj = Instance_Object(instance);
            result->kind = KIND_OBJECT;
        } else {
            result->kind = KIND_NULL;
        }
        return;
    }
    Result_SetReal(result, instance != nullptr ? instance->m_id : failure);
}

// Tells whether the room's two lists may disagree with the flags of their instances.
// UpdateActiveLists empties the reactivated list after each phase, so a count above 0 means
// activations of this phase have not yet been moved between the lists.
bool ActivationChangesPending()
{
    return PendingInstanceList().reactivated.Count() > 0;
}

// The live instances of the active list, then, while activations of this
// phase are pending, the live ones still standing in the deactivated list.
void CollectActiveWalk(List<CInstance>* walk)
{
    // The walk is gathered into a separate list first and the callers switch instances off only
    // afterwards, so the linked list is never read while flags or links are being changed.
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = instance->m_nextInRoom) {
        if (IsLive(instance))
            walk->Add(instance);
    }
    if (!ActivationChangesPending())
        return;
    for (CInstance* instance = RoomDeactivatedInstances.first; instance != nullptr; instance = instance->m_nextInRoom) {
        if (IsLive(instance))
            walk->Add(instance);
    }
}

// Both bits are masked and compared in one go: only deactivated set and destroyed clear gives
// equality. An instance with both bits set yields the two together, which differs from
// INSTANCE_DEACTIVATED alone, and so it can't be brought back through the walks that use this
// test.
bool IsDeactivatedNotDestroyed(const CInstance* instance)
{
    return (instance->m_instanceFlags & (INSTANCE_DEACTIVATED | INSTANCE_DESTROYED)) == INSTANCE_DEACTIVATED;
}

// The deactivated, not destroyed instances: those deactivated earlier in
// this phase (still in the active list), then the deactivated list.
void CollectDeactivatedWalk(List<CInstance>* walk)
{
    // The active list is searched only while changes are pending. The flag test is needed for both
    // lists, since either can hold instances whose flag no longer fits the list they stand in.
    if (ActivationChangesPending()) {
        for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = instance->m_nextInRoom) {
            if (IsDeactivatedNotDestroyed(instance))
                walk->Add(instance);
        }
    }
    for (CInstance* instance = RoomDeactivatedInstances.first; instance != nullptr; instance = instance->m_nextInRoom) {
        if (IsDeactivatedNotDestroyed(instance))
            walk->Add(instance);
    }
}

// Holds edges, not a position and size. Nothing sorts them, so a negative width or height leaves
// right below left or bottom above top.
struct Region {
    float left;
    float top;
    float right;
    float bottom;
};

// Region arguments: left, top, width, height from the first four.
Region ReadRegion(int argCount, ScriptValue* args)
{
    // Arguments that were not passed stay 0, so a call with too few of them still gives a defined
    // region.
    float values[4] = {};
    for (int i = 0; i < 4 && i < argCount; ++i)
        values[i] = GetArgFloat(args, i);
    // Left 10, top 20, width 100, height 50 becomes the edges 10, 20, 110, 70.
    return {values[0], values[1], values[0] + values[2], values[1] + values[3]};
}

bool BoxOutside(CInstance* instance, const Region& region)
{
    // The refresh has to come before the comparisons, which read the four stored box edges; after
    // a move those could still describe the former place.
    BoundingBox_Refresh(instance);
    // One separating side is enough to be outside. The comparisons are strict, so touching counts
    // as overlap: with a region ending at 110, a box starting at 110 is not outside, one starting
    // at 111 is.
    return region.bottom < instance->m_bboxTop || region.top > instance->m_bboxBottom ||
           region.right < instance->m_bboxLeft || region.left > instance->m_bboxRight;
}

// The same strict rule for a single point: a position exactly on an edge belongs to the region. It
// reads only the position and needs no box.
bool PointOutside(const CInstance* instance, const Region& region)
{
    return instance->m_y > region.bottom || region.top > instance->m_y || instance->m_x > region.right ||
           instance->m_x < region.left;
}

// notme: self, when it exists, is not destroyed and was deactivated, is
// re-activated.
void KeepSelfActive(CInstance* self, bool notme)
{
    // Callers run this after their walk, which treats self like any other instance. Self is
    // therefore switched off first and back on here, and this also overrules a region or list that
    // picked it.
    CInstance* instance = Instance_FromSelf(self);
    if (notme && instance != nullptr && (instance->m_instanceFlags & INSTANCE_DESTROYED) == 0 &&
        (instance->m_instanceFlags & INSTANCE_DEACTIVATED) != 0)
        instance->SetDeactivated(false);
}

// Whether an element of a number array names the instance: its object, its
// id, or an existing ancestor object of its object.
bool ListedIn(const ScriptValue* array, const CInstance* instance)
{
    // A list argument that was left out arrives as null and one of another kind is not an array;
    // both name nobody, so the caller carries on as if the list were empty.
    if (array == nullptr || array->Kind() != KIND_ARRAY || array->arr == nullptr)
        return false;
    const ScriptArray* record = array->arr;
    // Every row is searched, so a two-dimensional array works as one long list. Rows may differ in
    // length, hence the bound taken from each row.
    for (int32_t row = 0; row < record->rowCount; ++row) {
        const ScriptArrayRow& line = record->rows[row];
        for (int32_t column = 0; column < line.length; ++column) {
            const ScriptValue& element = line.values[column];
            if (element.Kind() != KIND_NUMBER)
                continue;
            // The fraction is cut off before comparing, so 5.9 names object 5.
            const int32_t number = Trunc32(element.real);
            if (number == instance->m_objectIndex || number == instance->m_id)
                return true;
            // Object numbers and instance ids share the array, so the number is first checked to
            // be an existing object before it is asked for as an ancestor. This way listing a
            // parent object covers the instances of its children.
            if (instance->m_object != nullptr && ObjectIndexMap_Find(number) != nullptr &&
                instance->m_object->HasAncestor(number))
                return true;
        }
    }
    return false;
}

// ---- Creating, copying, changing, destroying ----

void F_InstanceCreate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // With too few arguments the built-in returns before anything is created and leaves the result
    // untouched; the other handlers with such a check do the same.
    if (argCount < 3)
        return;
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    // A failed creation gives -1 here and in instance_create_depth, while instance_create_layer
    // gives kNoone. Scripts can tell these apart, so the values are not interchangeable.
    ReturnInstance(result, RoomCommand_CreateInstance(GetArgInt32(args, 2), x, y), -1.0);
}

void F_InstanceCreateDepth(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    // The depth is read as a whole number and only then turned into a float, so a fraction in the
    // argument does not reach the new instance.
    const int32_t depth = GetArgInt32(args, 2);
    ReturnInstance(result, RoomCommand_CreateInstanceAtDepth(GetArgInt32(args, 3), x, y, static_cast<float>(depth)),
                   -1.0);
}

// A text layer argument names the layer, anything else is its id.
void F_InstanceCreateLayer(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    const int32_t object = GetArgInt32(args, 3);
    // The kind must be tested before the argument is read, because names and ids go to different
    // commands.
    CInstance* instance = args[2].Kind() == KIND_STRING
                              ? RoomCommand_CreateInstanceOnNamedLayer(object, x, y, GetArgString(args, 2))
                              : RoomCommand_CreateInstanceOnLayer(object, x, y, GetArgInt32(args, 2));
    ReturnInstance(result, instance, kNoone);
}

void F_InstanceCopy(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    const bool events = GetArgBoolOr(argCount, args, 0, false);
    CInstance* copy = RoomCommand_CopyInstance(Instance_FromSelf(self), events);
    // Written directly as a number, so the copy's id is returned even when the creation built-ins
    // hand out objects.
    Result_SetReal(result, copy != nullptr ? copy->m_id : kNoone);
}

void F_InstanceChange(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const int32_t object = GetArgInt32(args, 0);
    Command_ChangeInstance(Instance_FromSelf(self), object, GetArgBool(args, 1));
}

void F_InstanceDestroy(ScriptValue*, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    // Without arguments the target is -1, the calling instance itself. The second argument,
    // whether events are performed, counts as true when left out, so a bare call behaves like the
    // fullest one.
    const int32_t target = argCount > 0 ? GetArgInt32(args, 0) : -1;
    InstanceDestroyTarget(self, other, target, GetArgBoolOr(argCount, args, 1, true));
}

void F_InstanceSprite(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        Command_SetSprite(Instance_FromSelf(self), GetArgInt32(args, 0));
}

void F_PositionDestroy(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 2)
        Command_DestroyAtPosition(GetArgFloat(args, 0), GetArgFloat(args, 1));
}

void F_PositionChange(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    const int32_t object = GetArgInt32(args, 2);
    Command_ChangeAtPosition(x, y, object, GetArgBool(args, 3));
}

// ---- Counting and finding ----

void F_InstanceExists(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, Compiled_InstanceExists(self, other, GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

void F_InstanceNumber(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, Compiled_InstanceNumber(self, other, GetArgInt32(args, 0)));
}

// Counts live instances only, from 0. For n = 2 the third live one raises count to 3, which equals
// n + 1, and is kept. A negative n never matches since count is at least 1 when compared, and an n
// past the end leaves found null; both give kNoone.
void F_InstanceFind(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const int32_t target = GetArgInt32(args, 0);
    const int32_t n = GetArgInt32(args, 1);
    CInstance* found = nullptr;
    int32_t count = 0;
    InstanceIterator_ForEach(target, self, other, [&](CInstance* instance) {
        if (!IsLive(instance))
            return true;
        if (++count == n + 1) {
            found = instance;
            return false;
        }
        return true;
    });
    ReturnInstance(result, found, kNoone);
}

// Nearest keeps the first instance strictly closer than every earlier one,
// furthest the first strictly further.
void NearestOrFurthest(ScriptValue* result, int argCount, ScriptValue* args, bool nearest)
{
    if (argCount < 3)
        return;
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    const int32_t target = GetArgInt32(args, 2);
    CInstance* best = nullptr;
    // The start values let the first live instance win in either direction. For furthest it must
    // lie below 0, because an instance exactly on the point has distance 0 and still has to count.
    float bestDistance = nearest ? FLT_MAX : -1.0f;
    auto consider = [&](CInstance* instance) {
        if (!IsLive(instance))
            return;
        const float dx = x - instance->m_x;
        const float dy = y - instance->m_y;
        // The squared distance orders instances just as the true one does, so no root is taken.
        // From (0, 0), instances at (3, 4) and (6, 8) give 25 and 100: the first is nearest, the
        // second furthest. On a tie the earlier one stays.
        const float distance = dx * dx + dy * dy;
        if (nearest ? distance < bestDistance : distance > bestDistance) {
            bestDistance = distance;
            best = instance;
        }
    };
    // Only -3 (the whole active list) and object numbers below 100000 are searched. Instance ids
    // and other negative targets match no branch, leave best null and end in kNoone.
    if (target == -3) {
        for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = instance->m_nextInRoom)
            consider(instance);
    } else if (target >= 0 && target < 100000) {
        if (CObject* object = ObjectIndexMap_Find(target)) {
            for (auto* node = object->m_withInstances.Head(); node != nullptr; node = node->next)
                consider(node->item);
        }
    }
    Result_SetReal(result, best != nullptr ? best->m_id : kNoone);
}

void F_InstanceNearest(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    NearestOrFurthest(result, argCount, args, true);
}

void F_InstanceFurthest(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    NearestOrFurthest(result, argCount, args, false);
}

void F_InstanceIdGet(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t n = GetArgInt32(args, 0);
    int32_t position = 0;
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = instance->m_nextInRoom) {
        // Compares before counting up, so n = 0 is the head of the list. Unlike instance_find this
        // does not skip instances that are no longer live: one switched off earlier in the phase
        // keeps its position until the lists are rebuilt.
        if (position++ == n) {
            Result_SetReal(result, instance->m_id);
            return;
        }
    }
    Result_SetReal(result, kNoone);
}

// ---- Deactivating and re-activating ----

void F_InstanceDeactivateAll(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    const bool notme = GetArgBoolOr(argCount, args, 0, false);
    List<CInstance> walk;
    CollectActiveWalk(&walk);
    for (int i = 0; i < walk.Count(); ++i)
        walk.Get(i)->SetDeactivated(true);
    KeepSelfActive(self, notme);
}

void F_InstanceDeactivateObject(ScriptValue*, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    List<CInstance> live;
    // The live instances are collected before the first is switched off, so the search does not
    // run over lists that its own changes affect. There is no exception for self here: it goes off
    // too if the target covers it.
    InstanceIterator_CollectLive(GetArgInt32(args, 0), self, other, &live);
    for (int i = 0; i < live.Count(); ++i)
        live.Get(i)->SetDeactivated(true);
}

// The region test of the deactivation: inside deactivates the instances
// whose box overlaps the region, outside those wholly out of it.
void DeactivateByRegion(CInstance* instance, const Region& region, bool inside)
{
    // Take a region from 0 to 100 and a box from 40 to 60 on both axes: BoxOutside is false. With
    // inside true the two differ and the instance is switched off; with inside false they agree
    // and it stays.
    if (BoxOutside(instance, region) != inside)
        instance->SetDeactivated(true);
}

void F_InstanceDeactivateRegion(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    const Region region = ReadRegion(argCount, args);
    // Left out, inside is false, so the call switches off what lies wholly beyond the region and
    // keeps what touches it.
    const bool inside = GetArgBoolOr(argCount, args, 4, false);
    const bool notme = GetArgBoolOr(argCount, args, 5, false);
    List<CInstance> walk;
    CollectActiveWalk(&walk);
    for (int i = 0; i < walk.Count(); ++i)
        DeactivateByRegion(walk.Get(i), region, inside);
    KeepSelfActive(self, notme);
}

void F_InstanceDeactivateRegionSpecial(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    const Region region = ReadRegion(argCount, args);
    const bool inside = GetArgBoolOr(argCount, args, 4, false);
    const bool notme = GetArgBoolOr(argCount, args, 5, false);
    const ScriptValue* keep = argCount > 6 ? &args[6] : nullptr;
    const ScriptValue* deactivate = argCount > 7 ? &args[7] : nullptr;
    List<CInstance> walk;
    CollectActiveWalk(&walk);
    for (int i = 0; i < walk.Count(); ++i) {
        CInstance* instance = walk.Get(i);
        // The order sets the priority: the deactivate list is asked first and wins over both the
        // keep list and the region. An instance on the keep list alone skips the region test, and
        // only one on neither list is judged by its box.
        if (ListedIn(deactivate, instance))
            instance->SetDeactivated(true);
        else if (!ListedIn(keep, instance))
            DeactivateByRegion(instance, region, inside);
    }
    KeepSelfActive(self, notme);
}

void F_InstanceActivateAll(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    List<CInstance> walk;
    CollectDeactivatedWalk(&walk);
    for (int i = 0; i < walk.Count(); ++i)
        walk.Get(i)->SetDeactivated(false);
}

void F_InstanceActivateObject(ScriptValue*, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t target = GetArgInt32(args, 0);
    // Self and other are taken directly from the call instead of being searched for. Only the
    // destroyed flag is tested, so SetDeactivated(false) is also called on an instance that is
    // already active.
    if (target == -1 || target == -2) {
        CInstance* instance = Instance_FromSelf(target == -1 ? self : other);
        if (instance != nullptr && (instance->m_instanceFlags & INSTANCE_DESTROYED) == 0)
            instance->SetDeactivated(false);
        return;
    }
    // Numbers from 100000 up are instance ids and go through the id table, which also finds
    // instances standing in the deactivated list. An unknown id gives null and nothing happens.
    if (target >= 100000) {
        CInstance* instance = InstanceIdMap_Find(target);
        if (instance != nullptr && IsDeactivatedNotDestroyed(instance))
            instance->SetDeactivated(false);
        return;
    }
    // Of the negative targets only -3 is left to handle; others, such as -4, end here before they
    // could be taken for an object number.
    if (target != -3 && target < 0)
        return;
    List<CInstance> walk;
    if (target == -3) {
        CollectDeactivatedWalk(&walk);
    } else {
        // The object's instances with the deactivated ones: those switched
        // off earlier in this phase are still on the object's lists.
        InstanceIterator_ForEach(
            target, self, other,
            [&walk](CInstance* instance) {
                // This iteration also delivers active instances, so the flag test picks out those
                // that need the change. They are only noted here and switched on after the
                // iteration has ended.
                if (IsDeactivatedNotDestroyed(instance))
                    walk.Add(instance);
                return true;
            },
            true);
    }
    for (int i = 0; i < walk.Count(); ++i)
        walk.Get(i)->SetDeactivated(false);
}

void F_InstanceActivateRegion(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const Region region = ReadRegion(argCount, args);
    const bool inside = GetArgBoolOr(argCount, args, 4, false);
    List<CInstance> walk;
    CollectDeactivatedWalk(&walk);
    for (int i = 0; i < walk.Count(); ++i) {
        CInstance* instance = walk.Get(i);
        // An instance without a sprite or mask has no box to test: its
        // position stands for it.
        const bool shaped = Sprite_IsValid(instance->m_spriteIndex) || Sprite_IsValid(instance->m_maskIndex);
        // Either test gives the same kind of answer, so the comparison below serves both: with
        // inside true, everything touching the region is switched on; with inside false,
        // everything beyond it.
        const bool outside = shaped ? BoxOutside(instance, region) : PointOutside(instance, region);
        if (outside != inside)
            instance->SetDeactivated(false);
    }
}

// ---- Rooms and the game ----

void F_RoomGoto(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        Command_RoomGoto(GetArgInt32(args, 0));
}
void F_RoomGotoPrevious(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    Command_RoomGotoPrevious();
}
void F_RoomGotoNext(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    Command_RoomGotoNext();
}
void F_RoomPrevious(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t room = GetArgInt32(args, 0);
    // The room number is checked before its neighbour is looked up; a number that is no room gives
    // -1. room_next follows the same rule.
    Result_SetReal(result, Room_IsValid(room) ? Room_Previous(room) : -1);
}
void F_RoomNext(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t room = GetArgInt32(args, 0);
    Result_SetReal(result, Room_IsValid(room) ? Room_Next(room) : -1);
}
void F_RoomRestart(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    Command_RoomRestart();
}
void F_GameEnd(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The argument count is passed on unchecked, since game_end may be called with or without
    // arguments and EndGame sorts that out.
    EndGame(argCount, args);
}
void F_GameRestart(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    Command_GameRestart();
}

}  // namespace

void GameFunctions_Register()
{
    // Each row ties a script name to its handler and its argument count. The -1 of
    // instance_destroy and game_end stands where the others have a fixed count; those two go by
    // the argCount they receive. A new built-in needs both a handler above and a row here, or
    // scripts can't reach it.
    static const BuiltinRow kRows[] = {
        {"instance_find", F_InstanceFind, 2, 0},
        {"instance_exists", F_InstanceExists, 1, 0},
        {"instance_number", F_InstanceNumber, 1, 0},
        {"instance_nearest", F_InstanceNearest, 3, 0},
        {"instance_furthest", F_InstanceFurthest, 3, 0},
        {"instance_create", F_InstanceCreate, 3, 0},
        {"instance_create_depth", F_InstanceCreateDepth, 4, 0},
        {"instance_create_layer", F_InstanceCreateLayer, 4, 0},
        {"instance_copy", F_InstanceCopy, 1, 0},
        {"instance_change", F_InstanceChange, 2, 0},
        {"instance_destroy", F_InstanceDestroy, -1, 0},
        {"instance_sprite", F_InstanceSprite, 1, 0},
        {"position_destroy", F_PositionDestroy, 2, 0},
        {"position_change", F_PositionChange, 4, 0},
        {"instance_id_get", F_InstanceIdGet, 1, 0},
        {"instance_deactivate_all", F_InstanceDeactivateAll, 1, 0},
        {"instance_deactivate_object", F_InstanceDeactivateObject, 1, 0},
        {"instance_deactivate_region", F_InstanceDeactivateRegion, 6, 0},
        {"instance_activate_all", F_InstanceActivateAll, 0, 0},
        {"instance_activate_object", F_InstanceActivateObject, 1, 0},
        {"instance_activate_region", F_InstanceActivateRegion, 5, 0},
        {"instance_deactivate_region_special", F_InstanceDeactivateRegionSpecial, 5, 0},
        {"room_goto", F_RoomGoto, 1, 0},
        {"room_goto_previous", F_RoomGotoPrevious, 0, 0},
        {"room_goto_next", F_RoomGotoNext, 0, 0},
        {"room_previous", F_RoomPrevious, 1, 0},
        {"room_next", F_RoomNext, 1, 0},
        {"room_restart", F_RoomRestart, 0, 0},
        {"game_end", F_GameEnd, -1, 0},
        {"game_restart", F_GameRestart, 0, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
