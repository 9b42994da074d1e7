// Branches, calls and returns: the three branches with the message pump
// every 4096 branches, the call of a built-in, a script, an extension
// function or a method value, the script call and return inside a run, exit
// and break; the built-in call of the compiled code; and the makers of
// object and method values.
//
// Invariants: a script call writes its VMCallRecord just below its
// arguments, both 8-aligned, after growing the stack by what the callee's
// code can push; the return leaves the caller's stack exactly where the
// call's arguments began, with the 16-byte result pushed there.
#pragma once

#include <cstdint>

#include "vm/VMInterpreter.h"

class CScript;
class CScriptRef;

uint8_t* DoBranch(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoBranchTrue(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoBranchFalse(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoRet(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoExit(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoBreak(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
// The pre-resolved forms of call.i: a built-in (id below 100000) and a plain
// script (100000..499998).
uint8_t* VM_CallBuiltinOp(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* VM_CallScriptById(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);

// Calls a script inside the run: sp addresses the argCount 16-byte
// arguments. Returns the new stack pointer (the callee's empty stack), or,
// when no call is made, the caller's stack with the result pushed.
uint8_t* VM_CallScript(CScript* script, int32_t argCount, uint8_t* sp, VMFrame* frame, NBObjectBase* locals,
                       NBObjectBase* argumentsObject);

// The compiled code's call of a built-in by registry index, with an array
// of pointers to the argument values. Returns result.
ScriptValue* VM_CallBuiltin(CInstance* self, CInstance* other, ScriptValue* result, int32_t argCount, int32_t index,
                            ScriptValue** args);

// The value becomes an object value holding a new plain object sized with
// the instance-variable count; returns the object.
NBObjectBase* NewObjectValue(ScriptValue* value);
// The value becomes an object value holding a new method (function
// reference); returns it.
CScriptRef* NewScriptRefValue(ScriptValue* value);

// The instance-variable count of the data file (the size of new objects).
extern int32_t VM_InstanceVariableCount;
