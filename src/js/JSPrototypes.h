// The prototype objects the runtime's own objects are made with: the object,
// function and array prototypes and the prototypes of the seven error kinds.
// They are made bare, before the standard objects' members are installed on
// them, and the collector keeps them alive.
#pragma once

#include "vm/ObjectBase.h"

// The error kinds, in the order of their names.
enum JSErrorKind : int {
    JS_ERROR = 0,
    JS_EVAL_ERROR,
    JS_RANGE_ERROR,
    JS_REFERENCE_ERROR,
    JS_SYNTAX_ERROR,
    JS_TYPE_ERROR,
    JS_URI_ERROR,
    JS_ERROR_KIND_COUNT,
};

// "Error", "EvalError", ... "URIError".
extern const char* const JS_ErrorKindNames[JS_ERROR_KIND_COUNT];

struct JSPrototypeRecord {
    NBObjectBase* object = nullptr;
    NBObjectBase* function = nullptr;
    NBObjectBase* array = nullptr;
    NBObjectBase* boolean = nullptr;
    NBObjectBase* error[JS_ERROR_KIND_COUNT] = {};
    // Made by the builders of their standard objects.
    NBObjectBase* number = nullptr;
    NBObjectBase* string = nullptr;
    NBObjectBase* date = nullptr;
    NBObjectBase* regexp = nullptr;
};
extern JSPrototypeRecord JS_Prototypes;

// Makes the prototypes (once; again after JS_ClearPrototypes): Object.prototype
// "[[Object]]" without prototype, Function.prototype "[[Function]]" (a
// function object whose call yields undefined), Array.prototype "[[Array]]"
// and Boolean.prototype "Boolean" over it, Error.prototype "[[Error]]" over it
// and each other kind's prototype over Error.prototype. The builders of the
// standard objects give them their members.
void JS_CreatePrototypes();
// Forgets them (the collector or the object table's teardown frees them);
// the collector's shutdown calls it.
void JS_ClearPrototypes();
