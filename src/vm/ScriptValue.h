// The script value: the one 16-byte value of every variable, array element,
// object member, argument, result and value-stack entry, with its lifecycle
// (default construction, release, copy, assignment), the operations that turn
// a slot into a string value, kind names for messages, and the reference-count
// lock.
//
// Invariants:
// - A string value holds one reference on its ScriptString and an array value
//   one reference on its ScriptArray (either record may be null). A ptr value
//   with FLAG_OWNS_POINTER owns its pointee, which is an IScriptPointee. Object
//   values hold no reference: objects live in the object table.
// - A copy never owns a pointer: copying clears FLAG_OWNS_POINTER, so only the
//   value that was given the pointer deletes it.
// - Copies carry the whole 8-byte payload, whatever the kind.
// - ScriptValue is trivially destructible and has no releasing destructor. The
//   runtime keeps values in raw zero-filled memory (the value stack, array
//   rows grown by reallocation, pooled member slots) where no destructor ever
//   runs, and ReleaseValue leaves kind and pointer of a still-shared array in
//   place for the caller to overwrite; a destructor would release those a
//   second time. Storage is released only by ReleaseValue, by a writer that
//   calls it first, or by assignment.
// - Reference counts rise with relaxed atomic increments and fall with
//   acquire-release decrements taken inside the re-entrant reference-count
//   lock, together with any freeing they cause: the collector thread releases
//   the members of objects it frees while the main thread copies values.
#pragma once

#include <cstdint>
#include <type_traits>

class ScriptString;
class ScriptArray;
class NBObjectBase;

// The kind word's low 24 bits; the upper 8 bits are zero in every value the
// runtime makes.
enum ValueKind : uint32_t {
    KIND_NUMBER = 0,
    KIND_STRING = 1,
    KIND_ARRAY = 2,
    KIND_PTR = 3,
    KIND_VEC3 = 4,
    KIND_UNDEFINED = 5,
    KIND_OBJECT = 6,
    KIND_INT32 = 7,
    KIND_VEC4 = 8,
    KIND_VEC44 = 9,
    KIND_INT64 = 10,
    KIND_ACCESSOR = 11,
    KIND_NULL = 12,
    KIND_BOOL = 13,
    KIND_ITERATOR = 14,
    KIND_UNSET = 0xFFFFFF,
};

constexpr uint32_t KIND_MASK = 0xFFFFFF;

// Flags word: bits 0-2 are an object member's property attributes (the object
// runtime's business); bit 3 marks a ptr value that owns its pointee.
constexpr uint32_t FLAG_OWNS_POINTER = 8;

// What an owned ptr value points at: deleted through its virtual destructor
// when the owning value is released.
class IScriptPointee {
public:
    virtual ~IScriptPointee() = default;
};

struct ScriptValue {
    union {
        double real;              // number, bool
        int32_t i32;              // int32
        int64_t i64;              // int64
        uint64_t bits;            // the payload as raw bytes
        void* ptr;                // ptr, iterator
        IScriptPointee* pointee;  // ptr with FLAG_OWNS_POINTER
        ScriptString* str;        // string
        ScriptArray* arr;         // array
        NBObjectBase* obj;        // object, accessor
    };
    uint32_t flags;
    uint32_t kind;

    // An unset slot: payload 0, flags 0, kind KIND_UNSET.
    ScriptValue() : bits(0), flags(0), kind(KIND_UNSET) {}
    // Fills an uninitialised slot from src: strings and arrays shared (count
    // up; an ownerless array record takes src as its owner), objects through
    // the collector's write barrier, never owning a pointer.
    ScriptValue(const ScriptValue& src);
    // Releases this slot's old content and fills it as the copy constructor
    // does. Safe when src lies inside what this slot releases (an element of
    // this slot's own array).
    ScriptValue& operator=(const ScriptValue& src);

    // The compiled code's element read by flat index (row * 32000 + column).
    // Reports and returns this value when it is not an array; reports and
    // returns a shared undefined value when the index is out of bounds. The
    // result is for reading only.
    const ScriptValue& operator[](int index);

    // The compiled code's arithmetic on values (ValueOperators.h): the left
    // value's kind decides the arithmetic; a mismatch is reported and leaves
    // the value as it was.
    ScriptValue& operator+=(const ScriptValue& right);
    ScriptValue& operator-=(const ScriptValue& right);
    ScriptValue& operator*=(const ScriptValue& right);
    ScriptValue& operator/=(const ScriptValue& right);
    ScriptValue& operator+=(double right);
    ScriptValue& operator+=(int right);
    ScriptValue& operator+=(const char* right);
    // Postfix: a copy of the value before the change.
    ScriptValue operator++(int);
    ScriptValue operator--(int);

    uint32_t Kind() const { return kind & KIND_MASK; }
};

static_assert(sizeof(ScriptValue) == 16, "a script value is 16 bytes");
static_assert(std::is_trivially_destructible_v<ScriptValue>, "values live in raw memory");

// True for the kinds that may own storage (string, array, ptr, vec3): the
// guard every writer tests before releasing a slot.
inline bool ValueHoldsStorage(const ScriptValue* value)
{
    return ((value->kind - 1) & KIND_MASK) < 4;
}

// The out-of-line part of ReleaseValue.
void ReleaseValueStorage(ScriptValue* value);

// Frees what the value owns: a string reference (pointer becomes null), an
// array reference (the record and its elements are freed when this was the
// last one; the pointer then becomes null), an owned pointee. Kind and flags
// stay; the caller sets the slot afterwards.
inline void ReleaseValue(ScriptValue* value)
{
    if (ValueHoldsStorage(value))
        ReleaseValueStorage(value);
}

// Makes the slot undefined (payload 0, flags 0) without releasing anything.
inline void SetValueUndefined(ScriptValue* value)
{
    value->bits = 0;
    value->flags = 0;
    value->kind = KIND_UNDEFINED;
}

// Makes the slot unset (payload 0, flags 0) without releasing anything.
inline void SetValueUnset(ScriptValue* value)
{
    value->bits = 0;
    value->flags = 0;
    value->kind = KIND_UNSET;
}

// Releases the old content and makes the slot a string value holding a new
// record with a copy of the text (a null text gives a record with no text).
// Flags become 0.
void SetStringValue(ScriptValue* value, const char* text);
// The same for a slot that holds nothing: no release, flags untouched.
void MakeStringValue(ScriptValue* value, const char* text);
// Releases the old content and makes the slot a string value sharing the
// given record (its count goes up). Flags become 0.
void SetValueToStringRecord(ScriptValue* value, ScriptString* record);
// The text of a string value; null for other kinds and record-less strings.
const char* StringValueText(const ScriptValue* value);
// The kind's name for messages: "number", "string", ... "method" for an
// object that is a script function, "unknown" outside 0-14.
const char* ValueKindName(const ScriptValue* value);
