// The virtual-key built-ins (see VirtualKeyFunctions.h).
#include "platform/VirtualKeyFunctions.h"

#include "platform/VirtualKey.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"

namespace {

// The record a handle names, or null after reporting.
VirtualKey* KeyOfHandle(int argCount, ScriptValue* args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 1))
        return nullptr;
    // Handles count from 1: handle 1 is record 0, and handle 0 becomes -1 and is refused below.
    const int32_t index = GetArgInt32(args, 0) - 1;
    VirtualKey* table = VirtualKey_Table();
    if (table == nullptr || index < 0 || index >= VIRTUAL_KEY_COUNT) {
        ReportRuntimeError("Illegal virtual key handle", false);
        return nullptr;
    }
    // Only the range has been checked, so the record may be a free one.
    return &table[index];
}

void F_VirtualKeyAdd(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 5))
        return;
    VirtualKey* key = VirtualKey_FindFree();
    if (key == nullptr) {
        // A full table and a missing one both give -1, which is never a handle, as handles start
        // at 1.
        Result_SetReal(result, -1);
        return;
    }
    // Saved because the reset below zeroes the whole record, id included, and both the handle and
    // a later delete depend on it.
    const int16_t id = key->id;
    *key = VirtualKey{};
    key->id = id;
    key->x = GetArgInt32(args, 0);
    key->y = GetArgInt32(args, 1);
    key->width = GetArgInt32(args, 2);
    key->height = GetArgInt32(args, 3);
    key->key = GetArgInt32(args, 4);
    // Adding at x 10 with width 30 gives a right of 40, the first column outside the key.
    key->right = key->x + key->width;
    key->bottom = key->y + key->height;
    // The key reacts to touches from now on but is not drawn until the show built-in sets its
    // visible flag.
    key->flags = VIRTUAL_KEY_IN_USE;
    Result_SetReal(result, id + 1);
}

void F_VirtualKeyDelete(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The id equals the record's index, so it can be passed as one.
    if (VirtualKey* key = KeyOfHandle(argCount, args))
        VirtualKey_Delete(key->id);
}

void F_VirtualKeyShow(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (VirtualKey* key = KeyOfHandle(argCount, args))
        key->flags |= VIRTUAL_KEY_VISIBLE;
}

void F_VirtualKeyHide(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Clears the visible bit alone, so a hidden key can still be touched. The complement is
    // computed as an int, and the cast brings it back to the width of the flags.
    if (VirtualKey* key = KeyOfHandle(argCount, args))
        key->flags &= static_cast<uint16_t>(~VIRTUAL_KEY_VISIBLE);
}

}  // namespace

// Each handler is registered under two names, so a change to one affects both spellings.
void VirtualKeyFunctions_Register()
{
    // clang-format off
    static const BuiltinRow kRows[] = {
        {"Nimbo_AddVirtualKey", F_VirtualKeyAdd, 5, 0},
        {"Nimbo_DeleteVirtualKey", F_VirtualKeyDelete, 1, 0},
        {"Nimbo_ShowVirtualKey", F_VirtualKeyShow, 1, 0},
        {"Nimbo_HideVirtualKey", F_VirtualKeyHide, 1, 0},
        {"virtual_key_add", F_VirtualKeyAdd, 5, 0},
        {"virtual_key_delete", F_VirtualKeyDelete, 1, 0},
        {"virtual_key_show", F_VirtualKeyShow, 1, 0},
        {"virtual_key_hide", F_VirtualKeyHide, 1, 0},
    };
    // clang-format on
    BuiltinFunction_RegisterRows(kRows);
}
