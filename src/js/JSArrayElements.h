// How the Array methods read and write elements: through the properties of
// any object (decimal index names), or straight from an array's element
// store. Reads hand the caller its own copy (references taken), which the
// caller releases.
#pragma once

#include <cstdint>

#include "vm/ObjectBase.h"

// The decimal text of an index, the name of its element.
struct JSIndexName {
    char text[24];
    explicit JSIndexName(uint64_t index);
};

bool JS_IsArrayObject(const NBObjectBase* object);
// ToUint32 of the object's "length" (0 when it has none).
uint32_t JS_ArrayLengthOf(NBObjectBase* object);
// Puts "length" (throw flag clear).
void JS_ArrayPutLength(NBObjectBase* object, double length);
// True when the object or its chain has the element.
bool JS_ArrayHasElement(NBObjectBase* object, uint64_t index);
// [[Get]] of the element; false (out unset) when absent.
bool JS_ArrayGetElement(NBObjectBase* object, uint64_t index, ScriptValue* out);
// [[Put]] of the element (throw flag clear).
void JS_ArrayPutElement(NBObjectBase* object, uint64_t index, const ScriptValue* value);
// Deletes the element through the object's delete routine, strict.
void JS_ArrayDeleteElement(NBObjectBase* object, uint64_t index);

// The store methods' view: an array's element count and slots, re-read on
// every call (a call-back may have grown or shrunk the store); any other
// object's "length" and properties.
uint32_t JS_ArrayCountOf(NBObjectBase* object);
// A copy of element index; false (out unset) for a hole or an index past the
// current end.
bool JS_ArrayReadElement(NBObjectBase* object, uint32_t index, ScriptValue* out);

// True while a script exception is unwinding.
bool JS_ArrayThrew();
