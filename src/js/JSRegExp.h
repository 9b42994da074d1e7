// RegExp objects over PCRE: the constructor, exec, test and toString, and
// the regular-expression paths of the String methods match, search, replace
// and split. Matching works on the bytes of the UTF-8 text: every position
// is a byte offset.
//
// Every match runs under PCRE's match and recursion limits, so that a
// pattern that backtracks without end (from a script or from text that
// arrived over the network) ends its search: a search that reaches a limit
// counts as "no match".
#pragma once

#include <cstdint>
#include <string>

#include "vm/ObjectBase.h"

// The limits of one pcre_exec call.
constexpr unsigned long JS_REGEXP_MATCH_LIMIT = 1000000;
constexpr unsigned long JS_REGEXP_RECURSION_LIMIT = 4000;

// Builds RegExp.prototype and the constructor and defines "RegExp" on the
// global object.
void JS_InitRegExp();

// new RegExp(pattern, flags), also RegExp(...) called as a function.
void JS_RegExp_Construct(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
// True for an object of class "RegExp".
bool JS_IsRegExp(const ScriptValue* value);
// Writes the regexp's lastIndex (through JS_Put, with the throw flag).
void JS_RegExpPutLastIndex(NBObjectBase* regexp, double index, bool throwError);
// The end offset of the first match at or after start, or -1; vector gets
// the substrings' offsets (size entries) and count their number. Sets
// "lastIndex" to the end, or to 0 when nothing matched.
int RegExp_ExecAt(NBObjectBase* regexp, const char* text, int length, int* vector, int size, int start, int* count);

void JS_RegExpExec(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_RegExpTest(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_RegExpToString(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);

// The String methods' RegExp paths, on this's text.
void JS_RegExpMatchText(ScriptValue* result, const std::string& text, int argCount, ScriptValue* args);
void JS_RegExpSearchText(ScriptValue* result, const std::string& text, int argCount, ScriptValue* args);
void JS_RegExpReplaceText(ScriptValue* result, const std::string& text, NBObjectBase* regexp,
                          const ScriptValue* replaceValue);
// Fills the array (already made, lim above 0) with split's pieces.
void JS_RegExpSplitText(NBObjectBase* array, const std::string& text, NBObjectBase* regexp, uint32_t lim);
