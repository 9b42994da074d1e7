// push, pop, popz and dup: values between the stack and variables.
#include "vm/VMVarAccess.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "vm/Bytecode.h"
#include "vm/VMCalls.h"
#include "vm/GC.h"
#include "vm/GameObject.h"
#include "vm/InstanceRecord.h"
#include "vm/ObjectBase.h"
#include "vm/JSRuntime.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptString.h"
#include "vm/StringHandles.h"
#include "vm/Stack.h"
#include "vm/VarId.h"
#include "vm/Variables.h"

// Moves values between the VM's operand stack, which grows downward, and the places a script can
// name: instances, globals, frame locals, enclosing scopes, arguments, object members and array
// elements. Each handler gets the instruction word, the stack pointer, the operand bytes and the
// frame, and returns the new stack pointer. Variable pushes and pops decode a reference, take its
// index and target from the stack where the word does not hold them, then switch on the target
// number; negative targets pick special scopes. ArrayIndexError and VariableMissingTarget are
// cleared or set around an access and read afterwards to choose the message.
bool VM_IgnoreBadReferences = false;

namespace {

// Ids from here up name slots: id 100003 is slot 3. A smaller id gives a negative slot, which the
// slot lookups below refuse.
constexpr int32_t kUserBase = 100000;
// The writable bit of a member's flags (the object runtime's attributes).
constexpr uint32_t kWritable = 4;

// The frame's locals slot of a local id (on the stack or in the locals
// object), or null when there is none.
ScriptValue* LocalSlot(VMFrame* frame, int32_t id)
{
    // Stack locals take precedence. When the frame has them, an id outside their count gives null
    // and the locals object is not tried instead.
    const int32_t slot = id - kUserBase;
    if (frame->stackLocals != nullptr)
        return slot >= 0 && slot < frame->stackLocalCount ? &frame->stackLocals[slot] : nullptr;
    NBObjectBase* locals = frame->locals;
    if (locals == nullptr || locals->m_slotCount <= 0 || slot < 0 || slot >= locals->m_slotCount)
        return nullptr;
    return locals->SlotRef(slot);
}

// The object an object or ptr value holds, or null.
NBObjectBase* ObjectOfValue(const ScriptValue* value)
{
    const uint32_t kind = value->Kind();
    if (kind == KIND_OBJECT)
        return value->obj;
    if (kind == KIND_PTR)
        return static_cast<NBObjectBase*>(value->ptr);
    return nullptr;
}

// The object a member access reaches from a target value: an object or ptr
// value's own, else (object runtime only) a wrapper made by the runtime's
// ToObject, kept in wrapper. Null when the value has none.
NBObjectBase* TargetObject(const ScriptValue* value, ScriptValue* wrapper)
{
    // The caller must initialise wrapper beforehand and release it only after it has finished with
    // the returned object, since for a wrapped value that object is held through wrapper.
    if (NBObjectBase* object = ObjectOfValue(value))
        return object;
    if (!VM_ObjectRuntimeMode())
        return nullptr;
    // A nonzero status and a result that is not an object are both treated as "no object", so the
    // caller raises the error.
    if (g_JsServices.toObject(wrapper, value) != 0 || wrapper->Kind() != KIND_OBJECT)
        return nullptr;
    return wrapper->obj;
}

const char* SelfObjectName(VMFrame* frame)
{
    CInstance* instance = Instance_FromSelf(frame->self);
    return instance != nullptr ? Object_GetName(Instance_Record(instance)->m_objectIndex) : "<unknown_object>";
}

// Gives -1 when self is not an instance, which is also the number of the self target, so the
// message in PushVariable still prints a meaningful target.
int32_t SelfObjectIndex(VMFrame* frame)
{
    CInstance* instance = Instance_FromSelf(frame->self);
    return instance != nullptr ? Instance_Record(instance)->m_objectIndex : -1;
}

// The element store of the arguments object of a call d scopes out (target
// -13, depth d): slot 0 of that call's locals object holds its arguments
// object. Null when any is missing.
NBObjectBase* EnclosingArguments(VMFrame* frame, int32_t depth)
{
    // Starts at the frame's own locals object and follows m_scope depth times: depth 2 ends at the
    // locals of the scope two links out. Callers handle depth 0 themselves through VM_CurrentArgs,
    // without this walk.
    NBObjectBase* scope = VM_FrameLocals(frame);
    for (int32_t i = 0; i < depth && scope != nullptr; ++i)
        scope = scope->m_scope;
    if (scope == nullptr)
        return nullptr;
    const ScriptValue* argumentsValue = Object_ExistingSlot(scope, 0);
    NBObjectBase* arguments = argumentsValue != nullptr ? ObjectOfValue(argumentsValue) : nullptr;
    return arguments != nullptr ? arguments->ElementStore() : nullptr;
}

// The element of an enclosing call's arguments: null past the store's count;
// an element inside it that was never stored (an argument the call did not
// pass) is made undefined.
ScriptValue* EnclosingArgument(NBObjectBase* store, int32_t index)
{
    // A null store is accepted, so callers can pass the result of EnclosingArguments straight in
    // and test only the element.
    if (store == nullptr || index < 0 || index >= store->m_slotCount)
        return nullptr;
    return store->SlotRef(index);
}

// Reads a member found for -9 into out: an accessor property gives its
// getter's result, called with the object as self. False when the read
// failed; *reported when an exception is unwinding.
bool ReadMember(NBObjectBase* object, ScriptValue* member, int32_t index, ScriptValue* out, bool* reported)
{
    // The getter runs only for a read without an array index. With an index the member goes
    // through GetIndexedValue like a plain value.
    if (!Variable_IsAccessorPair(member) || index != ARRAY_NO_INDEX)
        return GetIndexedValue(out, member, index);
    ScriptValue pair;
    // A byte copy does not run ScriptValue's own assignment, so the pair is only borrowed from the
    // slot and is not released here.
    memcpy(static_cast<void*>(&pair), static_cast<const void*>(member), sizeof(ScriptValue));
    // The getter can run code that allocates, so the object stays rooted until it returns. The pop
    // must come before the exception check to keep the roots balanced on both exits.
    GC_PushRoot(object);
    g_JsServices.callGetter(object, out, &pair);
    GC_PopRoot();
    if (PendingException.pending) {
        *reported = true;
        return false;
    }
    return true;
}

// The text of an object-runtime key for a message; empty when it has none.
std::string KeyMessageText(const ScriptValue* key)
{
    ScriptValue text;
    SetValueUnset(&text);
    std::string result;
    // An object key is not converted, because that could run script code while an error is being
    // built. Such a key, or one whose conversion fails, leaves the text empty.
    if (key->Kind() != KIND_OBJECT && g_JsServices.toString(&text, key) == 0 && StringValueText(&text) != nullptr)
        result = StringValueText(&text);
    // The characters belong to text, so they are copied into result before this release.
    ReleaseValue(&text);
    return result;
}

int32_t KeyIndex(const ScriptValue* key)
{
    // A key that is neither int32 nor int64 is read through its real field.
    double number = key->Kind() == KIND_INT32   ? key->i32
                    : key->Kind() == KIND_INT64 ? static_cast<double>(key->i64)
                                                : key->real;
    // The test is written as a negation so that NaN, which fails both comparisons, is caught too.
    // It must precede the cast, which is undefined for a double outside the int32 range:
    // 3000000000 is turned away here, while 2.9 passes and becomes 2.
    if (!(number >= INT32_MIN && number <= INT32_MAX))
        return ARRAY_NO_INDEX + 1;  // outside every array
    return static_cast<int32_t>(number);
}

// ---------------------------------------------------------------------------
// push of a variable

// Reads by target into out; false when the read failed. Sets *reported when
// it already raised an error.
bool ReadVariable(VMFrame* frame, const VariableReference& r, int32_t target, int32_t index, uint8_t** sp,
                  ScriptValue* out, bool* reported)
{
    // The cases fall into two groups: those for -9 and -10 also take entries off the stack through
    // sp, and the others leave it alone. A case that returns false without setting *reported
    // leaves the message to PushVariable.
    const int32_t id = r.id;
    switch (target) {
    case -1:
        return Variable_Get(frame->self, id, index, out);
    case -2:
        return Variable_Get(frame->other, id, index, out);
    case -5:
        return Variable_GetGlobal(id, index, out);
    case -6:
        // A flag value of 1 sends the name to the globals, otherwise it belongs to self. Pop makes
        // the same test, so reads and writes of one id must keep agreeing.
        if (VariableFlags_Get(id) == 1)
            return Variable_GetGlobal(id, index, out);
        return Variable_Get(frame->self, id, index, out);
    case -11:
        return Variable_GetFromScopeChain(id, index, out);
    case -7: {
        ScriptValue* slot = LocalSlot(frame, id);
        return slot != nullptr && GetIndexedValue(out, slot, index);
    }
    case -8: {
        // A local wins over self. If the slot is absent or reading it fails, the lookup goes on to
        // self instead of failing at once.
        if (id >= kUserBase) {
            ScriptValue* slot = LocalSlot(frame, id);
            if (slot != nullptr && GetIndexedValue(out, slot, index))
                return true;
        }
        return frame->self != nullptr && Variable_Get(frame->self, id, index, out);
    }
    case -4:
        // Only the flag is set, and PushVariable turns it into the "Unable to find any instance"
        // message.
        VariableMissingTarget = true;
        return false;
    case -12: {
        const int32_t slot = id - kUserBase;
        // The walk is bounded by the object count, so a scope chain that loops back on itself
        // still ends.
        int32_t steps = ObjectTable.count;
        for (NBObjectBase* scope = VM_FrameLocals(frame); scope != nullptr && steps-- >= 0; scope = scope->m_scope) {
            // The innermost scope with a set value wins. Scopes too small for the slot, and slots
            // that are unset, are passed over.
            if (slot < 0 || scope->m_slotCount <= slot)
                continue;
            ScriptValue* member = Object_ExistingSlot(scope, slot);
            if (member != nullptr && member->Kind() != KIND_UNSET)
                return GetIndexedValue(out, member, index);
        }
        // Finding nothing still counts as success with out untouched, so whether an unset result
        // is an error is decided in PushVariable.
        return true;
    }
    case -13: {
        // The id packs two numbers for this target, an argument index and a call depth. Depth 0 is
        // the running call, read directly from VM_CurrentArgs; greater depths go through the
        // arguments object kept in an outer scope.
        const int32_t argument = ArgumentRef_Index(id);
        const int32_t depth = ArgumentRef_Depth(id);
        if (depth == 0) {
            if (argument >= VM_CurrentArgCount) {
                VMError(frame, "argument%d read, but only %d arguments were passed", argument, VM_CurrentArgCount);
                *reported = true;
                return false;
            }
            *out = VM_CurrentArgs[argument];
            return true;
        }
        ScriptValue* value = EnclosingArgument(EnclosingArguments(frame, depth), argument);
        if (value == nullptr)
            return false;
        *out = *value;
        return true;
    }
    case -9:
    case -10: {
        // The target value is on top of the stack and, for -10, the key lies beneath it. Both are
        // taken off before anything can fail, so sp is right on the error paths too: a -10 read
        // consumes 32 bytes and a successful one gets 16 back from PushVariable.
        ScriptValue targetValue;
        Stack_ReadValue(&targetValue, *sp);
        *sp += 16;
        ScriptValue key;
        SetValueUnset(&key);
        if (target == -10) {
            Stack_ReadValue(&key, *sp);
            *sp += 16;
        }
        bool ok = true;
        const uint32_t kind = targetValue.Kind();
        ScriptValue wrapper;
        SetValueUnset(&wrapper);
        // Arrays are indexed by number, and this must be tested before the object branch, which
        // would look the key up as a member name.
        if (target == -10 && kind == KIND_ARRAY) {
            ok = GetIndexedValue(out, &targetValue, KeyIndex(&key));
        } else if (kind == KIND_UNDEFINED || kind == KIND_UNSET) {
            // In this mode a member of undefined or of an unset value simply reads as undefined,
            // and the read succeeds.
            if (VM_IgnoreBadReferences) {
                ReleaseValue(out);
                SetValueUndefined(out);
            } else {
                char text[512];
                snprintf(text, sizeof(text), "Variable %s.%s(%d, %d) cannot be resolved.", "<unknown_object>",
                         VarId_GetName(frame->name, target, id), id, index);
                // An undefined target is a type error, while an unset one, a variable that was
                // never found, is a reference error.
                VM_ThrowError(frame, kind == KIND_UNDEFINED ? VMErrorKind::Type : VMErrorKind::Reference, text);
                *reported = true;
                ok = false;
            }
        } else if (NBObjectBase* object = TargetObject(&targetValue, &wrapper)) {
            if (target == -9) {
                // A missing member leaves ok true and out unset, which the check below turns into
                // undefined: reading an absent member is not an error.
                ScriptValue* member = Object_FindSetMember(object, id - kUserBase);
                if (member != nullptr)
                    ok = ReadMember(object, member, index, out, reported);
            } else {
                // Status 1 means the key had no string form and is raised here. Another nonzero
                // status is only marked as reported, so no second message is added.
                const int status = g_JsServices.getByKey(object, out, &key);
                if (status == 1)
                    VM_ThrowError(frame, VMErrorKind::Type, "could not convert array-style access key to a string");
                if (status != 0) {
                    *reported = true;
                    ok = false;
                }
            }
            // Keeps unset from leaving a successful member read, since PushVariable and later
            // consumers treat unset as "variable not found".
            if (ok && out->Kind() == KIND_UNSET)
                SetValueUndefined(out);
        } else {
            VM_ThrowError(frame, VMErrorKind::Type, "unable to convert to object");
            *reported = true;
            ok = false;
        }
        // The wrapper may be what keeps the object alive, so it is released only now that the read
        // is over.
        ReleaseValue(&wrapper);
        ReleaseValue(&targetValue);
        ReleaseValue(&key);
        return ok;
    }
    case -14:
        return true;
    default:
        if (Variable_GetOnTarget(target, id, index, out))
            return true;
        if (!ArrayIndexError.pending && VariableMissingTarget) {
            VMError(frame, "Unable to find any instance for object index '%d' name '%s'", target,
                    Object_GetName(target));
            *reported = true;
        }
        return false;
    }
}

// Stack order from the top is the optional 4-byte index, the optional 4-byte target, then the
// entries ReadVariable takes for a member. On failure nothing is pushed, and sp is returned with
// the operands already consumed.
uint8_t* PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    const VariableReference r = Bytecode_DecodeVarRef(word, operand);
    int32_t index = ARRAY_NO_INDEX;
    if (r.hasIndex) {
        index = Stack_Read<int32_t>(sp);
        sp += 4;
    }
    int32_t target = r.target;
    if (!r.targetInWord) {
        target = Stack_Read<int32_t>(sp);
        sp += 4;
        // The two member targets are accepted only from the instruction word. The index and target
        // are already off the stack when this returns.
        if (target == -9 || target == -10) {
            VMError(frame, "Push :: Execution Error - member target %d taken from the stack", target);
            return sp;
        }
    }
    ScriptValue out;
    // Both flags are globals that may still be set from an earlier access, so they are cleared
    // just before the read whose failure they explain.
    VariableMissingTarget = false;
    ArrayIndexError.pending = false;
    bool reported = false;
    const bool ok = ReadVariable(frame, r, target, index, &sp, &out, &reported);
    if (reported) {
        ReleaseValue(&out);
        return sp;
    }
    // The name is looked up only for a report: the lookup costs more than
    // the read itself.
    auto name = [&]() { return VarId_GetName(frame->name, target, r.id); };
    // With the collector off an unset result is an error at once. With it on, the unset value is
    // pushed and the consumer raises, as Pop and DoPopNull do. A read that failed for want of a
    // target skips this and gets the more exact message below.
    if (out.Kind() == KIND_UNSET && !GC_Enabled() && (ok || !VariableMissingTarget)) {
        VMError(frame, "Variable %s.%s(%d, %d) not set before reading it.",
                target == -1 ? SelfObjectName(frame) : Variable_TargetObjectName(target), name(), r.id, index);
        return sp;
    }
    if (!ok) {
        if (ArrayIndexError.pending) {
            VMError(frame, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                    ArrayIndexError.row, ArrayIndexError.column, ArrayIndexError.rowCount, ArrayIndexError.rowLength,
                    target, name(), r.id, index);
        } else if (VariableMissingTarget) {
            VMError(frame, "Unable to find any instance for object index '%d' name '%s'", target,
                    Object_GetName(target));
        } else {
            VMError(frame, "Push :: Execution Error - Variable Get %d.%s(%d, %d)",
                    target == -1 ? SelfObjectIndex(frame) : target, name(), r.id, index);
        }
        ReleaseValue(&out);
        return sp;
    }
    // The value is handed to the stack entry, so out is not released on this path, unlike on the
    // failing ones.
    sp -= 16;
    Stack_PutValue(sp, &out);
    return sp;
}

// ---------------------------------------------------------------------------
// pop

// Pushes a 16-byte bool for the delete forms.
uint8_t* PushBool(uint8_t* sp, bool truth)
{
    ScriptValue value;
    value.real = truth ? 1.0 : 0.0;
    value.kind = KIND_BOOL;
    sp -= 16;
    Stack_WriteValue(sp, &value);
    return sp;
}

// Reads the value to store from a stack entry of type2, taking over what it
// owns. False for a type that cannot be stored.
bool TakeStoredValue(uint32_t type1, uint32_t type2, uint8_t** sp, ScriptValue* value)
{
    value->flags = 0;
    switch (type2) {
    case DT_DOUBLE:
        value->real = Stack_Read<double>(*sp);
        value->kind = KIND_NUMBER;
        *sp += 8;
        return true;
    case DT_INT32:
        // Integers are widened to a double, which holds each int32 exactly, so a stored int32
        // becomes an ordinary number.
        value->real = Stack_Read<int32_t>(*sp);
        value->kind = KIND_NUMBER;
        *sp += 4;
        return true;
    case DT_INT64:
        // A 64-bit integer keeps its kind only when the destination type is DT_VARIABLE. Otherwise
        // it becomes a double and loses exactness beyond 2^53: 9007199254740993 is stored as
        // 9007199254740992.
        if (type1 == DT_VARIABLE) {
            value->i64 = Stack_Read<int64_t>(*sp);
            value->kind = KIND_INT64;
        } else {
            value->real = static_cast<double>(Stack_Read<int64_t>(*sp));
            value->kind = KIND_NUMBER;
        }
        *sp += 8;
        return true;
    case DT_BOOL:
        // Any nonzero 4-byte value is normalised to 1.0.
        value->real = Stack_Read<int32_t>(*sp) != 0 ? 1.0 : 0.0;
        value->kind = KIND_BOOL;
        *sp += 4;
        return true;
    case DT_VARIABLE:
        Stack_ReadValue(value, *sp);
        *sp += 16;
        return true;
    case DT_STRING:
        VM_TakeEntryValue(value, DT_STRING, *sp);
        *sp += 4;
        return true;
    default:
        // sp has not moved here, so the caller gets it back as it was before the attempt.
        return false;
    }
}

// The delete form of -9 and -10: the object's delete operation for the
// name writes its result into a 16-byte entry pushed for it.
void DeleteMember(NBObjectBase* object, const char* name, uint8_t** sp)
{
    ScriptValue result;
    // If the object has no delete operation, this undefined is what gets pushed, so the entry
    // exists either way.
    SetValueUndefined(&result);
    if (object->m_deleteProperty != nullptr)
        object->m_deleteProperty(object, &result, name, false);
    *sp -= 16;
    Stack_PutValue(*sp, &result);
}

// A -9 store: an own writable data member is written in place; anything
// else (a setter on the chain, a member the object may refuse, a new member,
// one a prototype holds) goes through the runtime's [[Put]]. The same with
// the collector off: objects made there follow the same rules.
void PutMember(VMFrame* frame, NBObjectBase* object, int32_t id, ScriptValue* value)
{
    NBObjectBase* owner = nullptr;
    ScriptValue* slot = Object_FindSetMember(object, id - kUserBase, &owner);
    // The runtime's put can call a setter, so the object is rooted across both branches.
    GC_PushRoot(object);
    if (slot != nullptr && owner == object && !Variable_IsAccessorPair(slot) && (slot->flags & kWritable) != 0) {
        // Assignment overwrites the flags along with the value, so the slot's own are saved and
        // put back: a slot with flags 7 given a value with flags 0 must stay 7, or it would lose
        // its writable bit.
        const uint32_t flags = slot->flags;
        *slot = *value;
        slot->flags = flags;
    } else {
        g_JsServices.put(object, value, VarId_GetName(frame->name, -9, id), false);
    }
    GC_PopRoot();
}

// Stores into target -9 or -10; false when the store failed. A key names
// its member by its text (JS_ToString) in both modes.
bool StoreMember(VMFrame* frame, int32_t target, int32_t id, int32_t index, ScriptValue* targetValue, ScriptValue* key,
                 ScriptValue* value, bool isDelete, uint8_t** sp)
{
    const uint32_t kind = targetValue->Kind();
    if (target == -10 && kind == KIND_ARRAY && targetValue->arr != nullptr) {
        if (isDelete) {
            *sp = PushBool(*sp, false);
            return true;
        }
        // The array store reports failure through ArrayIndexError, which Pop cleared before
        // calling, so pending here refers to this store.
        ArraySetValue(targetValue, value, KeyIndex(key));
        return !ArrayIndexError.pending;
    }
    // Unlike the read path, which goes through TargetObject, a store does not wrap primitives:
    // only an object or ptr value has members to write.
    NBObjectBase* object = ObjectOfValue(targetValue);
    if (object == nullptr) {
        if (VM_IgnoreBadReferences) {
            // The delete form owes the stack a 16-byte result even when the bad reference is
            // ignored; a plain store is just dropped.
            if (isDelete) {
                *sp -= 16;
                Stack_WriteNumber(*sp, 0.0);
            }
            return true;
        }
        char text[512];
        if (target == -10) {
            snprintf(text, sizeof(text), "Variable %s[%s](%d, %d) cannot be resolved.", "<unknown_object>",
                     KeyMessageText(key).c_str(), id, index);
        } else {
            snprintf(text, sizeof(text), "Variable %s.%s(%d, %d) cannot be resolved.", "<unknown_object>",
                     VarId_GetName(frame->name, target, id), id, index);
        }
        VM_ThrowError(frame, VMErrorKind::Type, text);
        // Success is returned although an error was raised, so that Pop does not add its "set
        // failed" message to it. The key failures below do the same.
        return true;
    }
    if (target == -9) {
        if (isDelete)
            DeleteMember(object, VarId_GetName(frame->name, -9, id), sp);
        else
            PutMember(frame, object, id, value);
        return true;
    }
    if (isDelete) {
        ScriptValue name;
        SetValueUnset(&name);
        // An unset key counts as status 1 without being converted. Status 2 raises nothing here,
        // while the other failures give the conversion error.
        const int status = key->Kind() == KIND_UNSET ? 1 : g_JsServices.toString(&name, key);
        if (status == 0 && StringValueText(&name) != nullptr)
            DeleteMember(object, StringValueText(&name), sp);
        else if (status != 2)
            VM_ThrowError(frame, VMErrorKind::Type, "could not convert array-style access key to a string");
        ReleaseValue(&name);
        return true;
    }
    if (g_JsServices.putByKey(object, key, value) == 1)
        VM_ThrowError(frame, VMErrorKind::Type, "could not convert array-style access key to a string");
    return true;
}

}  // namespace

// Both conditions are needed: the collector must be on and the JS services installed before their
// function pointers are called for errors and wrappers.
bool VM_ObjectRuntimeMode()
{
    return GC_Enabled() && g_JsServices.installed();
}

// With the object runtime active this raises a script exception of the matching type; otherwise it
// reports the same text through VMError. Callers go on after it, so they must still return a
// consistent stack pointer.
void VM_ThrowError(VMFrame* frame, VMErrorKind kind, const char* text)
{
    if (VM_ObjectRuntimeMode()) {
        if (kind == VMErrorKind::Type)
            g_JsServices.throwTypeError(text);
        else
            g_JsServices.throwReferenceError(text);
        return;
    }
    VMError(frame, "%s: %s", kind == VMErrorKind::Type ? "TypeError" : "ReferenceError", text);
}

// ---------------------------------------------------------------------------
// Handlers

uint8_t* Push(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    const uint32_t type = Bytecode_Type1(word);
    switch (type) {
    case DT_DOUBLE:
    case DT_INT64:
        sp -= 8;
        memcpy(sp, operand, 8);
        return sp;
    case DT_FLOAT:
    case DT_INT32:
    case DT_BOOL:
        sp -= 4;
        memcpy(sp, operand, 4);
        return sp;
    case DT_STRING:
    case DT_DEBUG_STRING: {
        // The operand is a string index, not text. A new ScriptString is made for each push
        // because the stack entry owns its handle and whoever consumes the entry releases it.
        const char* text =
            Bytecode_String(type == DT_STRING ? STRINGS_CODE : STRINGS_DEBUGGER, Stack_Read<int32_t>(operand));
        sp -= 4;
        uint32_t handle = StringHandle_Make(text != nullptr ? new ScriptString(text) : nullptr);
        memcpy(sp, &handle, 4);
        return sp;
    }
    case DT_IMMEDIATE:
        sp -= 4;
        Stack_Write<int32_t>(sp, Bytecode_Immediate(word));
        return sp;
    case DT_VARIABLE:
        return PushVariable(word, sp, operand, frame);
    default:
        return sp;
    }
}

uint8_t* DoPushLocal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    (void)word;
    // The operand holds more than the id, so the mask strips the other bits. There is no array
    // index form here: the whole slot value is pushed.
    const int32_t id = static_cast<int32_t>(Stack_Read<uint32_t>(operand) & VARREF_ID_MASK);
    ScriptValue* slot = LocalSlot(frame, id);
    if (slot == nullptr || slot->Kind() == KIND_UNSET) {
        VMError(frame, "local variable %s(%d, %d) not set before reading it.", VarId_GetName(frame->name, -7, id), id,
                static_cast<int32_t>(ARRAY_NO_INDEX));
        return sp;
    }
    sp -= 16;
    // The slot keeps its value, so the stack gets a copy with its own hold instead of the value
    // itself.
    Stack_PutCopy(sp, slot);
    return sp;
}

uint8_t* DoPushGlobal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    (void)word;
    const int32_t id = static_cast<int32_t>(Stack_Read<uint32_t>(operand) & VARREF_ID_MASK);
    const int32_t slotIndex = id - kUserBase;
    // The id is checked against the global object's slot count before SlotRef, so an id with no
    // slot ends in the same report as one that is unset.
    ScriptValue* slot = GlobalObject != nullptr && slotIndex >= 0 && slotIndex < GlobalObject->m_slotCount
                            ? GlobalObject->SlotRef(slotIndex)
                            : nullptr;
    if (slot == nullptr || slot->Kind() == KIND_UNSET) {
        VMError(frame, "global variable name '%s' index (%d) not set before reading it.",
                VarId_GetName(frame->name, -5, id), id);
        return sp;
    }
    sp -= 16;
    Stack_PutCopy(sp, slot);
    return sp;
}

uint8_t* DoPushBuiltin(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    (void)word;
    const int32_t id = static_cast<int32_t>(Stack_Read<uint32_t>(operand) & VARREF_ID_MASK);
    ScriptValue value;
    // Preset to a number before the getter fills the value in. The entry is pushed after the range
    // report as well, so sp moves by 16 on each path.
    value.kind = KIND_NUMBER;
    if (id >= BuiltinVariableCount) {
        VMError(frame, "DoPushBuiltin :: variable index is out of range %d max is %d", id, BuiltinVariableCount);
    } else if (BuiltinVariables[id].getter != nullptr) {
        BuiltinVariables[id].getter(nullptr, ARRAY_NO_INDEX, &value);
    }
    sp -= 16;
    Stack_PutValue(sp, &value);
    return sp;
}

uint8_t* DoPushI(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    (void)operand;
    (void)frame;
    sp -= 4;
    Stack_Write<int32_t>(sp, Bytecode_Immediate(word));
    return sp;
}

uint8_t* Pop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    const uint32_t type1 = Bytecode_Type1(word);
    const uint32_t type2 = Bytecode_Type2(word);
    // This form stores nothing. It lifts the top entry of n bytes, slides the next m bytes up over
    // it, puts the entry beneath them and drops k bytes. With a 16-byte entry and both low bytes
    // of the word 4, stack A, B becomes B, A and then just A. The counts are in units of 4 bytes,
    // and n must fit the 16-byte buffer.
    if (type1 == DT_IMMEDIATE) {
        const int32_t n = Bytecode_EntrySize(type2);
        const int32_t m = 4 * static_cast<int8_t>(word & 0xFF);
        const int32_t k = 4 * static_cast<int8_t>((word >> 8) & 0xFF);
        uint8_t kept[16];
        memcpy(kept, sp, static_cast<size_t>(n));
        memmove(sp, sp + n, static_cast<size_t>(m));
        memcpy(sp + m, kept, static_cast<size_t>(n));
        return sp + k;
    }
    if (type1 != DT_INT32 && type1 != DT_VARIABLE) {
        VMError(frame, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    const VariableReference r = Bytecode_DecodeVarRef(word, operand);
    ScriptValue value;
    bool isDelete = false;
    bool isDeclare = false;
    // The first type fixes the stack order. With DT_INT32 the value is on top, above the index and
    // target, so it must be taken first.
    if (type1 == DT_INT32) {
        if (!TakeStoredValue(type1, type2, &sp, &value)) {
            VMError(frame, "Pop :: Execution Engine");
            return sp;
        }
        if (r.clearFlag && type2 == DT_VARIABLE)
            value.flags &= ~2u;
    }
    int32_t index = ARRAY_NO_INDEX;
    if (r.hasIndex) {
        index = Stack_Read<int32_t>(sp);
        sp += 4;
    }
    int32_t target = r.target;
    if (!r.targetInWord) {
        target = Stack_Read<int32_t>(sp);
        sp += 4;
        if (target == -9 || target == -10) {
            // The value may already be off the stack, so it is released before leaving.
            ReleaseValue(&value);
            VMError(frame, "Pop :: Execution Error - member target %d taken from the stack", target);
            return sp;
        }
    }
    ScriptValue targetValue;
    ScriptValue key;
    if (target == -9 || target == -10) {
        // Same layout as for a read: the target value on top, the key for -10 beneath it.
        Stack_ReadValue(&targetValue, sp);
        sp += 16;
        if (target == -10) {
            Stack_ReadValue(&key, sp);
            sp += 16;
        }
    }
    // With DT_VARIABLE the value lies beneath the index, target and member entries, so it can be
    // read only now. The delete and declare types bring no value, and sp stays where it is.
    if (type1 == DT_VARIABLE) {
        if (type2 == DT_DELETE) {
            isDelete = true;
        } else if (type2 == DT_UNDEFINED) {
            isDeclare = true;
        } else if (!TakeStoredValue(type1, type2, &sp, &value)) {
            VMError(frame, "Pop :: Execution Engine");
            return sp;
        }
    }
    const int32_t id = r.id;
    auto name = [&]() { return VarId_GetName(frame->name, target, id); };
    // Each return from here on goes through this, so that the value, target and key taken from the
    // stack are released exactly once.
    auto finish = [&](uint8_t* at) {
        ReleaseValue(&value);
        ReleaseValue(&targetValue);
        ReleaseValue(&key);
        return at;
    };

    if (isDelete && (target == -9 || target == -10) && targetValue.Kind() == KIND_UNSET) {
        VM_ThrowError(frame, VMErrorKind::Reference, "Cannot find variable to delete");
        return finish(sp);
    }
    // An unset value here is usually the result of a failed lookup that Push let through while the
    // collector was on. It is raised now instead of being stored.
    if (GC_Enabled() && !isDelete && !isDeclare && value.Kind() == KIND_UNSET) {
        char text[300];
        snprintf(text, sizeof(text), "Attempting to set variable %s to an invalid value", name());
        VM_ThrowError(frame, VMErrorKind::Reference, text);
        return finish(sp);
    }
    ArrayIndexError.pending = false;
    bool stored = true;
    // Targets whose case tests only this flag treat the delete and declare forms as doing nothing.
    const bool plainStore = !isDelete && !isDeclare;
    switch (target) {
    case -1:
    case -2:
        if (plainStore)
            stored = Variable_Set(target == -1 ? frame->self : frame->other, id, index, &value);
        break;
    case -5:
        if (plainStore)
            Variable_SetGlobal(id, index, &value);
        break;
    case -6:
    case -8:
        if (plainStore) {
            // Unlike the read of -8, no local slot is tried: the store goes to the globals or to
            // self.
            if (VariableFlags_Get(id) == 1)
                Variable_SetGlobal(id, index, &value);
            else
                stored = Variable_Set(frame->self, id, index, &value);
        }
        break;
    case -7: {
        ScriptValue* slot = LocalSlot(frame, id);
        if (isDelete) {
            // Nothing is removed from a local. The result is true only when the slot exists and
            // already holds undefined.
            sp = PushBool(sp, slot != nullptr && slot->Kind() == KIND_UNDEFINED);
        } else if (plainStore && slot != nullptr) {
            GC_PushRoot(frame->locals);
            SetIndexedValue(slot, &value, index);
            GC_PopRoot();
        }
        break;
    }
    case -11:
        if (isDelete)
            sp = PushBool(sp, Variable_DeleteInScopeChain(id, index));
        else if (plainStore)
            Variable_SetInScopeChain(id, index, &value);
        break;
    case -12: {
        const int32_t slotIndex = id - kUserBase;
        if (isDeclare) {
            // Slot 0 of a locals object holds the call's arguments object, which
            // EnclosingArguments relies on, so declaring must not reset it.
            if (id != kUserBase) {
                ScriptValue* own = LocalSlot(frame, id);
                if (own != nullptr) {
                    ReleaseValue(own);
                    SetValueUndefined(own);
                }
            }
            break;
        }
        ScriptValue* holder = nullptr;
        NBObjectBase* holderObject = nullptr;
        int32_t steps = ObjectTable.count;
        // Finds the innermost scope whose slot is set, by the same rule and bound as the -12 read,
        // and keeps that scope so it can be rooted for the store.
        for (NBObjectBase* scope = VM_FrameLocals(frame); scope != nullptr && steps-- >= 0 && holder == nullptr;
             scope = scope->m_scope) {
            ScriptValue* member =
                slotIndex >= 0 && slotIndex < scope->m_slotCount ? Object_ExistingSlot(scope, slotIndex) : nullptr;
            if (member != nullptr && member->Kind() != KIND_UNSET) {
                holder = member;
                holderObject = scope;
            }
        }
        if (isDelete) {
            // Bit 2 of the member's flags permits deletion. It is the bit that the clearFlag form
            // strips from a value above.
            const bool deletable = holder != nullptr && (holder->flags & 2) != 0;
            if (deletable) {
                ReleaseValue(holder);
                // The slot becomes undefined, not unset, so later walks still stop at this scope
                // instead of finding a member of the same slot further out.
                SetValueUndefined(holder);
            }
            sp = PushBool(sp, deletable);
        } else if (VM_FrameLocals(frame) != nullptr) {
            if (holder == nullptr) {
                // A name found in no scope is not created; the failure is reported after the
                // switch. Without any locals object the store is silently skipped.
                stored = false;
            } else {
                GC_PushRoot(holderObject);
                SetIndexedValue(holder, &value, index);
                GC_PopRoot();
            }
        }
        break;
    }
    case -13: {
        const int32_t argument = ArgumentRef_Index(id);
        const int32_t depth = ArgumentRef_Depth(id);
        if (isDelete) {
            // Arguments cannot be deleted, so the answer is false at any depth.
            sp = PushBool(sp, false);
            break;
        }
        if (!plainStore)
            break;
        if (depth == 0) {
            // Writing past the passed arguments is refused, matching the read, because
            // VM_CurrentArgs is indexed directly.
            if (argument >= VM_CurrentArgCount) {
                VMError(frame, "argument%d written, but only %d arguments were passed", argument, VM_CurrentArgCount);
                return finish(sp);
            }
            VM_CurrentArgs[argument] = value;
            break;
        }
        NBObjectBase* store = EnclosingArguments(frame, depth);
        ScriptValue* element = EnclosingArgument(store, argument);
        if (element == nullptr) {
            VMError(frame, "Unable to find any instance for argument scope '%d / %d'", argument, depth);
            return finish(sp);
        }
        // The element stays what the arguments object lists (flags 7); the
        // assignment under the store's root makes the write barrier.
        GC_PushRoot(store);
        *element = value;
        element->flags = 7;
        GC_PopRoot();
        break;
    }
    case -9:
    case -10:
        stored = StoreMember(frame, target, id, index, &targetValue, &key, &value, isDelete, &sp);
        break;
    default:
        // Nonnegative targets are looked up as objects or instances. A negative number that no
        // case above handles is an error.
        if (target >= 0) {
            if (plainStore)
                stored = Variable_SetOnTarget(target, id, index, &value);
        } else {
            VMError(frame, "Pop :: Execution Error - Variable references invalid object (%d).%s", target, name());
            return finish(sp);
        }
        break;
    }
    if (!stored) {
        // An index failure gets the detailed range message; other failed stores share the general
        // one.
        if (ArrayIndexError.pending) {
            VMError(frame, "Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                    ArrayIndexError.row, ArrayIndexError.column, ArrayIndexError.rowCount, ArrayIndexError.rowLength,
                    target, name(), id, index);
        } else {
            VMError(frame, "Pop :: Execution Error - Variable set failed %s - read only variable?", name());
        }
    }
    return finish(sp);
}

// A short path for storing a 16-byte value into a local. It checks neither the value's type nor
// the decoded target, so it must be chosen only for instructions that store a DT_VARIABLE into a
// local.
uint8_t* VM_PopLocalFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    const VariableReference r = Bytecode_DecodeVarRef(word, operand);
    int32_t index = ARRAY_NO_INDEX;
    if (r.hasIndex) {
        index = Stack_Read<int32_t>(sp);
        sp += 4;
    }
    // A target from the stack, or an unset value while the collector is on
    // (which the general pop raises): the general pop decides.
    if (!r.targetInWord)
        return Pop(word, sp - (r.hasIndex ? 4 : 0), operand, frame);
    ScriptValue value;
    Stack_ReadValue(&value, sp);
    // sp has not yet passed the value, so giving back the index's 4 bytes is enough for Pop to
    // decode the instruction from its original stack position.
    if (value.Kind() == KIND_UNSET && GC_Enabled())
        return Pop(word, sp - (r.hasIndex ? 4 : 0), operand, frame);
    sp += 16;
    ScriptValue* slot = LocalSlot(frame, r.id);
    // With no slot for the id the value is dropped without a report, as in Pop's -7 case.
    if (slot != nullptr) {
        GC_PushRoot(frame->locals);
        SetIndexedValue(slot, &value, index);
        GC_PopRoot();
    }
    ReleaseValue(&value);
    return sp;
}

uint8_t* DoDup(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    (void)operand;
    (void)frame;
    const uint32_t types = Bytecode_Types(word);
    if (Dup_IsSwap(word)) {
        // Swapping handles 16-byte entries only; with other types the stack is left as it was.
        if (types != DT_VARIABLE) {
            if (types <= DT_STRING)
                ReportError("Argument type %u currently unhandled by DoDup swap mode", types);
            return sp;
        }
        // Two 4-bit counts: the top entries to move, and the entries they go beneath. A low byte
        // of 0x21 moves two over one, turning A, B, C into C, A, B. Entries only change place, so
        // raw byte moves suffice and no ownership changes. The buffer fits the largest count, 15.
        const size_t moved = 16 * ((word >> 4) & 0xF);
        const size_t over = 16 * (word & 0xF);
        uint8_t kept[16 * 15];
        memcpy(kept, sp, moved);
        memmove(sp, sp + moved, over);
        memcpy(sp + over, kept, moved);
        return sp;
    }
    if (types > DT_STRING)
        return sp;
    const int32_t size = Bytecode_EntrySize(types);
    // With the high bit set, one entry at the given depth is copied; otherwise the top position +
    // 1 entries are. For 4-byte entries, position 2 with the bit set copies the entry at sp + 8,
    // and without it copies three entries, 12 bytes.
    const bool one = (word & 0x8000) != 0;
    const int32_t position = static_cast<int32_t>(word & 0x7FFF);
    const int32_t count = one ? 1 : position + 1;
    const uint8_t* source = one ? sp + static_cast<ptrdiff_t>(position) * size : sp;
    // The copies end where the old top begins, so source and destination do not overlap and the
    // loop may run in ascending order, which keeps the entries in their order.
    uint8_t* to = sp - static_cast<ptrdiff_t>(count) * size;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* from = source + static_cast<ptrdiff_t>(i) * size;
        uint8_t* at = to + static_cast<ptrdiff_t>(i) * size;
        if (types == DT_VARIABLE) {
            ScriptValue value;
            Stack_ReadValue(&value, from);
            // The original entry stays on the stack with its own hold, so the duplicate needs a
            // separate one.
            Stack_PutCopy(at, &value);
        } else if (types == DT_STRING) {
            // A string entry owns its handle, so copying the four bytes would let two entries
            // release the same string. A new string with the same text is made instead; a handle
            // with no record stays without one.
            ScriptString* record = StringHandle_Get(Stack_Read<uint32_t>(from));
            const char* text = record != nullptr ? record->Text() : nullptr;
            uint32_t handle = StringHandle_Make(record != nullptr ? new ScriptString(text) : nullptr);
            memcpy(at, &handle, 4);
        } else {
            memcpy(at, from, static_cast<size_t>(size));
        }
    }
    return to;
}

uint8_t* DoPopNull(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    // This top byte marks a different instruction that shares the handler, so it must be tested
    // before the type bits are read.
    if (Bytecode_TopByte(word) == 0xFF)
        return DoBreak(word, sp, operand, frame);
    switch (Bytecode_Type1(word)) {
    case DT_DOUBLE:
    case DT_INT64:
        return sp + 8;
    case DT_FLOAT:
    case DT_INT32:
    case DT_BOOL:
        return sp + 4;
    case DT_STRING:
        // The entry owned this handle, and discarding it is the last use.
        StringHandle_Release(Stack_Read<uint32_t>(sp));
        return sp + 4;
    case DT_VARIABLE: {
        ScriptValue value;
        Stack_ReadValue(&value, sp);
        // Discarding the result of a failed lookup raises the error here, since Push lets unset
        // values through while the collector is on. The entry is still removed, so the stack stays
        // balanced.
        if (value.Kind() == KIND_UNSET) {
            VM_ThrowError(frame, VMErrorKind::Reference, "DoPopNull : Could not find variable");
            return sp + 16;
        }
        ReleaseValue(&value);
        return sp + 16;
    }
    default:
        return sp;
    }
}
