// Date objects and the time-value arithmetic.
#include "js/JSDate.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "js/JSCall.h"
#include "js/JSConvert.h"
#include "js/JSException.h"
#include "js/JSGlobalFunctions.h"
#include "js/JSObject.h"
#include "js/JSPrototypes.h"
#include "js/UTF8Decode.h"
#include "vm/GC.h"
#include "vm/Results.h"
#include "vm/ScriptString.h"
#include "vm/VMInterpreter.h"
#include "vm/ValueConvert.h"
#include "vm/Variables.h"

namespace {

constexpr double kMsPerDay = 8.64e7;
// Days before each month in a common year. Users of the table add the leap day themselves from
// March on.
constexpr double kMonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

double Day(double t)
{
    // Rounds down, not toward zero, so a time just before 1970 falls on day -1 and not on day 0.
    return std::floor(t / kMsPerDay);
}

double LeapFlag(double t)
{
    return DaysInYear(YearFromTime(t)) == 366 ? 1 : 0;
}

double DayWithinYear(double t)
{
    return Day(t) - DayFromYear(YearFromTime(t));
}

// A non-negative remainder.
double Modulo(double a, double b)
{
    // fmod takes the sign of a, so for times before 1970 the remainder is moved up: -1 by 24 gives
    // 23.
    const double r = std::fmod(a, b);
    return r < 0 ? r + b : r;
}

// The components of UTC and of new Date with two or more arguments.
double FromComponents(int argCount, ScriptValue* args)
{
    // Used for the arguments not given: January is month 0, but the first day of a month is 1.
    const double defaults[7] = {0, 0, 1, 0, 0, 0, 0};
    double parts[7];
    for (int i = 0; i < 7; ++i)
        parts[i] = i < argCount ? GetArgReal(args, i) : defaults[i];
    // Two-digit years mean the 1900s, so 99 becomes 1999 while 100 stays the year 100. A NaN year
    // is passed on and makes the whole time NaN.
    if (!std::isnan(parts[0]) && parts[0] >= 0 && parts[0] <= 99)
        parts[0] += 1900;
    return TimeClip(MakeDate(MakeDay(parts[0], parts[1], parts[2]), MakeTime(parts[3], parts[4], parts[5], parts[6])));
}

double Now()
{
    // The clock counts whole seconds, so the result is a multiple of 1000 milliseconds.
    return static_cast<double>(time(nullptr)) * 1000.0;
}

// Reads up to count decimal digits at the cursor; false (cursor unmoved)
// when fewer are there.
bool Digits(const char** cursor, int count, double* value)
{
    // Works on a copy of the cursor. Cursor and value are written only after all count digits were
    // read, so a field cut short keeps the caller's default.
    const char* at = *cursor;
    double number = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t c = UTF8_DecodeCodePoint(&at);
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    *cursor = at;
    *value = number;
    return true;
}

// Takes the character at the cursor when it is the one given.
bool Take(const char** cursor, uint32_t wanted)
{
    const char* at = *cursor;
    if (UTF8_DecodeCodePoint(&at) != wanted)
        return false;
    *cursor = at;
    return true;
}

}  // namespace

// Day number of 1 January of y, counted from 1970. The three quotients count leap days of finished
// years: for 2000 that is 365 * 30 + 7 - 0 + 0 = 10957. A leap year's own extra day counts only
// from the next year, so 1973 is the first to gain one.
double DayFromYear(double y)
{
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) + std::floor((y - 1601) / 400);
}

double TimeFromYear(double year)
{
    return kMsPerDay * DayFromYear(std::floor(year));
}

double DaysInYear(double year)
{
    // Centuries are leap only when divisible by 400: 2000 has 366 days, 1900 has 365.
    if (std::fmod(year, 4) != 0 || (std::fmod(year, 100) == 0 && std::fmod(year, 400) != 0))
        return 365;
    return 366;
}

double YearFromTime(double t)
{
    if (!std::isfinite(t))
        return JS_NOT_A_NUMBER;
    // An estimate, then corrected to the largest year starting at or before t.
    double y = std::floor(t / (kMsPerDay * 365.2425)) + 1970;
    // The mean year length can miss by a year near New Year. For 1 January 1971, day 365, the
    // estimate is 365 / 365.2425, rounded down to 1970, and the second loop moves it to 1971.
    while (TimeFromYear(y) > t)
        --y;
    while (TimeFromYear(y + 1) <= t)
        ++y;
    return y;
}

double MonthFromTime(double t)
{
    const double d = DayWithinYear(t);
    const double leap = LeapFlag(t);
    if (d < 31)
        return 0;
    for (int month = 1; month < 12; ++month) {
        // end is the first day after the month in a common year; the leap flag shifts it by one
        // from February on. Day 59 is below 59 + 1 in a leap year, so it is 29 February; otherwise
        // it falls in March.
        const double end = month < 11 ? kMonthStart[month + 1] : 365;
        if (d < end + leap)
            return month;
    }
    return 11;
}

double DateFromTime(double t)
{
    // The day in the year counts from 0 and the date from 1. January and February come before the
    // leap day, so only later months subtract it: day 60 of a leap year is 60 - 58 - 1 = 1 March.
    const double d = DayWithinYear(t);
    const double leap = LeapFlag(t);
    const double month = MonthFromTime(t);
    if (month == 0)
        return d + 1;
    if (month == 1)
        return d - 30;
    return d - (kMonthStart[static_cast<int>(month)] - 1) - leap;
}

double MakeTime(double hour, double minute, double second, double millisecond)
{
    if (!std::isfinite(hour) || !std::isfinite(minute) || !std::isfinite(second) || !std::isfinite(millisecond))
        return JS_NOT_A_NUMBER;
    return std::floor(hour) * 3600000 + std::floor(minute) * 60000 + std::floor(second) * 1000 +
           std::floor(millisecond);
}

double MakeDay(double year, double month, double date)
{
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date))
        return JS_NOT_A_NUMBER;
    const double y = std::floor(year);
    const double m = std::floor(month);
    // Months outside 0 to 11 carry into the year: month 14 of 2000 becomes month 2 of 2001, and
    // month -1 becomes December of the year before. This also keeps mn a valid index of
    // kMonthStart.
    const double ym = y + std::floor(m / 12);
    const double mn = m - 12 * std::floor(m / 12);
    double day = std::floor((TimeFromYear(ym) + kMonthStart[static_cast<int>(mn)] * kMsPerDay) / kMsPerDay);
    // The table is for common years, so from March on a leap year needs one more day.
    // MakeDay(2000, 2, 1) is 10957 + 59 + 1 = 11017.
    if (mn >= 2 && DaysInYear(ym) == 366)
        day += 1;
    // date is not held to the month's length; date 0 is the last day of the month before.
    return day + std::floor(date) - 1;
}

double MakeDate(double day, double time)
{
    if (!std::isfinite(day) || !std::isfinite(time))
        return JS_NOT_A_NUMBER;
    return day * kMsPerDay + time;
}

double TimeClip(double time)
{
    // The limit is the ECMAScript range of 100 million days on either side of 1970.
    if (!std::isfinite(time) || std::fabs(time) > 8.64e15)
        return JS_NOT_A_NUMBER;
    return std::floor(time);
}

double JS_DateParseText(const char* text)
{
    // These defaults stand for fields the text does not reach: "2012-05" gives 1 May 2012 at
    // midnight.
    double year = 1970;
    double month = 1;
    double day = 1;
    double hours = 0;
    double minutes = 0;
    double seconds = 0;
    double milliseconds = 0;
    double sign = 0;
    double offsetHours = 0;
    double offsetMinutes = 0;
    const char* at = text != nullptr ? text : "";
    // Each step reads its field only when everything before it was read.
    if (Digits(&at, 4, &year) && Take(&at, '-') && Digits(&at, 2, &month) && Take(&at, '-') && Digits(&at, 2, &day) &&
        Take(&at, 'T') && Digits(&at, 2, &hours) && Take(&at, ':') && Digits(&at, 2, &minutes) && Take(&at, ':') &&
        Digits(&at, 2, &seconds) && Take(&at, '.') && Digits(&at, 3, &milliseconds)) {
        // An offset is looked for only after the milliseconds. Without a sign, as with a closing
        // Z, the time is taken as UTC.
        const char* signAt = at;
        if (Take(&at, '+'))
            sign = 1;
        else if (Take(&at, '-'))
            sign = -1;
        // A sign without two digits after it is no offset, so sign goes back to 0 and no shift is
        // made below.
        if (sign != 0 && !Digits(&at, 2, &offsetHours)) {
            sign = 0;
            at = signAt;
        }
        if (sign != 0 && Take(&at, ':'))
            Digits(&at, 2, &offsetMinutes);
    }
    // Months are written from 1 but MakeDay counts them from 0.
    double time = MakeDate(MakeDay(year, month - 1, day), MakeTime(hours, minutes, seconds, milliseconds));
    // The offset says how far local time is ahead of UTC, so it is taken away: 12:00 at +02:00 is
    // 10:00 UTC.
    if (sign != 0)
        time -= sign * MakeTime(offsetHours, offsetMinutes, 0, 0);
    return time;
}

NBObjectBase* JS_NewDateObject(ScriptValue* result, double time)
{
    ReleaseValue(result);
    NBObjectBase* date = JS_NewPlainObjectValue(result);
    date->m_className = "Date";
    JS_SetPrototype(date, JS_Prototypes.date);
    // The time value lives in this member, where JS_DateToISOString looks it up.
    date->AddMemberReal(JS_PRIMITIVE_VALUE, time, 0);
    return date;
}

void JS_DateNow(ScriptValue* result, NBObjectBase*, NBObjectBase*, int, ScriptValue*)
{
    Result_SetReal(result, Now());
}

void JS_DateUTC(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, FromComponents(argCount, args));
}

void JS_DateParse(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, JS_DateParseText(argCount >= 1 ? GetArgString(args, 0) : ""));
}

void JS_DateConstruct(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    double time = 0;
    if (argCount == 0) {
        time = Now();
    } else if (argCount == 1 && args[0].Kind() == KIND_STRING) {
        // A single text is parsed as a date; any other single argument is taken as the time value
        // in milliseconds.
        time = JS_DateParseText(StringValueText(&args[0]));
    } else if (argCount == 1) {
        time = GetArgReal(args, 0);
    } else {
        time = FromComponents(argCount, args);
        // Converting the components can leave a script exception pending; the object is then still
        // made, with time 0.
        if (PendingException.pending)
            time = 0;
    }
    JS_NewDateObject(result, time);
}

void JS_DateCall(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args)
{
    ScriptValue date;
    JS_DateConstruct(&date, self, other, argCount, args);
    // Turning the date into text can run script code, and the only reference to the new date is
    // this native local, so it is a collector root until the text is done.
    GC_PushRoot(date.obj);
    ScriptValue text;
    // When the conversion fails or throws, result keeps what it held.
    if (JS_ToString(&text, &date) == 0) {
        ReleaseValue(result);
        *result = text;
    }
    ReleaseValue(&text);
    GC_PopRoot();
}

void JS_DateToISOString(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    const ScriptValue* held = self != nullptr ? self->FindMemberByName(JS_PRIMITIVE_VALUE) : nullptr;
    // Also covers a self that is no date and so lacks the member. Past this check the time is
    // finite, which the integer casts below rely on.
    if (held == nullptr || held->Kind() != KIND_NUMBER || !std::isfinite(held->real)) {
        JS_ThrowRangeError("NoMessage");
        return;
    }
    const double t = held->real;
    char text[1024];
    // Rounding down before Modulo keeps times before 1970 right: for t = -1 the hour is -1 and
    // becomes 23, and the text is 1969-12-31T23:59:59.999Z.
    snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", static_cast<int>(YearFromTime(t)),
             static_cast<int>(MonthFromTime(t) + 1), static_cast<int>(DateFromTime(t)),
             static_cast<int>(Modulo(std::floor(t / 3600000), 24)), static_cast<int>(Modulo(std::floor(t / 60000), 60)),
             static_cast<int>(Modulo(std::floor(t / 1000), 60)), static_cast<int>(Modulo(t, 1000)));
    SetStringValue(result, text);
}

void JS_InitDate()
{
    ScriptValue value;
    NBObjectBase* prototype = JS_NewPlainObjectValue(&value);
    // The definitions below create function objects, and the prototype must stay alive while they
    // do.
    GC_PushRoot(prototype);
    prototype->m_className = "Date";
    // JS_NewDateObject gives this object to the dates it makes, so it must be set before the first
    // one is created.
    JS_Prototypes.date = prototype;
    const uint32_t flags = PROP_CONFIGURABLE | PROP_WRITABLE;
    JS_DefineMethod(prototype, "toISOString", JS_DateToISOString, 0, flags);
    static const char* const kUnimplemented[] = {
        "toString",
        "toDateString",
        "toTimeString",
        "toLocaleString",
        "toLocaleDateString",
        "toLocaleTimeString",
        "valueOf",
        "getTime",
        "getFullYear",
        "getUTCFullYear",
        "getMonth",
        "getUTCMonth",
        "getDate",
        "getUTCDate",
        "getDay",
        "getUTCDay",
        "getHours",
        "getUTCHours",
        "getMinutes",
        "getUTCMinutes",
        "getSeconds",
        "getUTCSeconds",
        "getMilliseconds",
        "getUTCMilliseconds",
        "getTimezoneOffset",
        "setTime",
        "setMilliseconds",
        "setUTCMilliseconds",
        "setSeconds",
        "setUTCSeconds",
        "setMinutes",
        "setUTCMinutes",
        "setHours",
        "setUTCHours",
        "setDate",
        "setUTCDate",
        "setMonth",
        "setUTCMonth",
        "setFullYear",
        "setUTCFullYear",
        "toUTCString",
        "toJSON",
    };
    for (const char* name : kUnimplemented)
        JS_DefineMethod(prototype, name, JS_Unimplemented, 0, flags);
    CScriptRef* constructor = JS_NewConstructor(JS_DateCall, JS_DateConstruct, 7, prototype, flags);
    // The constructor needs a root of its own until the global object holds it; the two pops at
    // the end match the two pushes.
    GC_PushRoot(constructor);
    JS_DefineMethod(constructor, "now", JS_DateNow, 0, 0);
    JS_DefineMethod(constructor, "UTC", JS_DateUTC, 7, 0);
    JS_DefineMethod(constructor, "parse", JS_DateParse, 0, 0);
    prototype->AddMemberObject("constructor", constructor, 0);
    GlobalObject->AddMemberObject("Date", constructor, 0);
    GC_PopRoot();
    GC_PopRoot();
}
