// Date objects: the Date constructor with now, UTC and parse, toISOString,
// and the time-value arithmetic under them. Every time value and text is
// UTC; there is no local time.
#pragma once

#include "vm/ObjectBase.h"

// Builds the Date prototype, its methods and the constructor and defines
// "Date" on the global object.
void JS_InitDate();
// result becomes a new Date object holding the time value.
NBObjectBase* JS_NewDateObject(ScriptValue* result, double time);

double DayFromYear(double year);
double TimeFromYear(double year);
double DaysInYear(double year);
double YearFromTime(double time);
double MonthFromTime(double time);
double DateFromTime(double time);
double MakeTime(double hour, double minute, double second, double millisecond);
double MakeDay(double year, double month, double date);
double MakeDate(double day, double time);
double TimeClip(double time);
// The time value of a text of the form YYYY-MM-DDTHH:MM:SS.mmm+HH:MM, read
// as far as it fits; 0 for a text without four leading digits.
double JS_DateParseText(const char* text);

void JS_DateNow(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_DateUTC(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_DateParse(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_DateConstruct(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_DateCall(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_DateToISOString(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
