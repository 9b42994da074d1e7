// Date built-ins and the calendar routines under them.
#include "ds/DateFunctions.h"

#include <locale.h>

#include <cmath>
#include <cstring>

#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

// Converts between script dates, which are day counts with a fraction, and calendar fields, and
// builds the date functions on that. A date goes through Date_ToSeconds and Date_Split to become
// fields; Date_Join and Date_FromSeconds lead back. This shared flag picks UTC or local time for
// creating dates, reading fields and formatting, while the stepping functions always use UTC.
// Comparisons and spans work on the day numbers alone, so the flag does not touch them.
bool DateUseUtc = false;

namespace {

// The day number of 1 January 1970, counted from 30 December 1899 as day 0; it links script dates
// to seconds since the epoch.
constexpr double EPOCH_DAY = 25569.0;
constexpr double SECONDS_PER_DAY = 86400.0;
// UTC fields exist from 12 hours before the epoch.
constexpr int64_t UTC_MIN_SECONDS = -43200;

const int32_t MonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// month must be 1 to 12, as it indexes the table unchecked; callers test it first or take it from
// split fields.
int32_t MonthLength(int32_t month, int32_t year)
{
    return month == 2 && Date_IsLeapYear(year) ? 29 : MonthLengths[month - 1];
}

// The C locale for formatting, made once; the process locale stays as it is.
locale_t CLocale()
{
    // A local static, so newlocale runs on the first call only and the locale is kept for the life
    // of the process.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// The date's fields by the setting.
bool FieldsOf(double date, struct tm* fields)
{
    // False when the date is outside the range Date_Split accepts; fields is then not to be read.
    return Date_Split(Date_ToSeconds(date), DateUseUtc, fields);
}

// ---- Creating and the clock ----

void CreateFromFields(ScriptValue* result, struct tm* fields)
{
    int64_t seconds = -1;
    if (!Date_Join(fields, DateUseUtc, &seconds)) {
        ReportError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
        // After the report the script still gets a number: second -1, just before day 25569.
        seconds = -1;
    }
    Result_SetReal(result, Date_FromSeconds(seconds));
}

// Midnight of the given day. The fields are not checked for range, because the join carries them
// over: month 13 becomes January of the next year.
void F_DateCreateDate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    struct tm fields;
    memset(&fields, 0, sizeof(fields));
    fields.tm_year = GetArgInt32(args, 0) - 1900;
    fields.tm_mon = GetArgInt32(args, 1) - 1;
    fields.tm_mday = GetArgInt32(args, 2);
    // A negative value lets mktime work out whether daylight saving applies; 0 would claim
    // standard time and shift summer dates by an hour.
    fields.tm_isdst = -1;
    CreateFromFields(result, &fields);
}

void F_DateCreateDatetime(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 6)
        return;
    struct tm fields;
    memset(&fields, 0, sizeof(fields));
    const int32_t year = GetArgInt32(args, 0);
    // Years below 1900 are raised to it, so tm_year starts at 0 or more: 1850 gives 0, 2024 gives
    // 124.
    fields.tm_year = (year < 1900 ? 1900 : year) - 1900;
    fields.tm_mon = GetArgInt32(args, 1) - 1;
    fields.tm_mday = GetArgInt32(args, 2);
    fields.tm_hour = GetArgInt32(args, 3);
    fields.tm_min = GetArgInt32(args, 4);
    fields.tm_sec = GetArgInt32(args, 5);
    fields.tm_isdst = -1;
    CreateFromFields(result, &fields);
}

// A time of day with no date: the fraction of day 0 (30 December 1899) that
// the time names, in the middle of its second like every date. Fields
// outside their range carry over arithmetically (25:00 is 1:00 of day 1).
void F_DateCreateTime(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    // The products are taken in 64 bits, since a large hour count times 3600 would overflow 32.
    // 6:00:00 is 21600 seconds, and 21600.5 / 86400 is just over 0.25.
    const int64_t seconds = static_cast<int64_t>(GetArgInt32(args, 0)) * 3600 +
                            static_cast<int64_t>(GetArgInt32(args, 1)) * 60 + GetArgInt32(args, 2);
    Result_SetReal(result, (static_cast<double>(seconds) + 0.5) / SECONDS_PER_DAY);
}

// Serves all three date_current names. The clock counts seconds since the epoch, so the timezone
// flag has no effect on the number; it matters once the fields are read.
void F_DateCurrentDatetime(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, Date_FromSeconds(static_cast<int64_t>(time(nullptr))));
}

// Keeps the whole days: 45000.75 becomes 45000.
void F_DateDateOf(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, Trunc32(GetArgReal(args, 0)));
}

// The fraction keeps the sign of the date: -1.25 gives -0.25.
double TimeOf(double date)
{
    return date - std::trunc(date);
}

void F_DateTimeOf(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, TimeOf(GetArgReal(args, 0)));
}

void F_DateSetTimezone(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // Any value but 0 selects UTC. Dates already made keep their number; only their later
    // conversion to fields changes.
    DateUseUtc = GetArgInt32(args, 0) != 0;
    Result_SetReal(result, 0.0);
}

void F_DateGetTimezone(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, DateUseUtc ? 1.0 : 0.0);
}

// ---- Calendar getters ----

// A getter of one number from the fields, with its preset for a date
// outside the calendar range.
template <double (*Read)(const struct tm&), int Preset>
void F_DateGet(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    struct tm fields;
    // Read runs only after a successful split, since fields is uninitialised until then.
    Result_SetReal(result, FieldsOf(GetArgReal(args, 0), &fields) ? Read(fields) : Preset);
}

// Turns the fields' zero-based month and year since 1900 into calendar numbers. A dayOffset of 1
// counts the current day as well, which makes day numbers start at 1.
int32_t SecondsIntoYearOf(const struct tm& f, int32_t dayOffset)
{
    return Date_SecondsIntoYear(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday + dayOffset, f.tm_hour, f.tm_min, f.tm_sec);
}

double Year(const struct tm& f)
{
    return f.tm_year + 1900;
}
double Month(const struct tm& f)
{
    return f.tm_mon + 1;
}
double Day(const struct tm& f)
{
    return f.tm_mday;
}
double Hour(const struct tm& f)
{
    return f.tm_hour;
}
double Minute(const struct tm& f)
{
    return f.tm_min;
}
double Second(const struct tm& f)
{
    return f.tm_sec;
}
// Counts from 0 for Sunday to 6 for Saturday, as struct tm does.
double Weekday(const struct tm& f)
{
    return f.tm_wday;
}
// Starts at 1: on 1 February the 31 days of January plus the offset day give 32.
double DayOfYear(const struct tm& f)
{
    return SecondsIntoYearOf(f, 1) / 86400;
}
// Starts at 0, unlike the day of the year: 1 January 5:30 gives 5.
double HourOfYear(const struct tm& f)
{
    return SecondsIntoYearOf(f, 0) / 3600;
}
double MinuteOfYear(const struct tm& f)
{
    return SecondsIntoYearOf(f, 0) / 60;
}
double SecondOfYear(const struct tm& f)
{
    return SecondsIntoYearOf(f, 0);
}
// The one-based day of the year divided by 7, whole part only: 1 to 6 January give 0, 7 January
// gives 1, and 31 December gives 52.
double Week(const struct tm& f)
{
    return (SecondsIntoYearOf(f, 1) / 86400) / 7;
}
double DaysInMonth(const struct tm& f)
{
    return MonthLength(f.tm_mon + 1, f.tm_year + 1900);
}
double DaysInYear(const struct tm& f)
{
    return Date_IsLeapYear(f.tm_year + 1900) ? 366 : 365;
}
double LeapYear(const struct tm& f)
{
    return Date_IsLeapYear(f.tm_year + 1900) ? 1 : 0;
}

// Both moments are split with the same timezone setting, so the setting decides where the day
// begins. A date outside the range is never today; the && also keeps unfilled fields from being
// compared.
void F_DateIsToday(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    struct tm fields;
    struct tm now;
    const bool known =
        FieldsOf(GetArgReal(args, 0), &fields) && Date_Split(static_cast<int64_t>(time(nullptr)), DateUseUtc, &now);
    Result_SetReal(result, known && fields.tm_year == now.tm_year && fields.tm_mon == now.tm_mon &&
                                   fields.tm_yday == now.tm_yday
                               ? 1.0
                               : 0.0);
}

// ---- Strings ----

template <const char* Format>
void F_DateString(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    struct tm fields;
    char text[1024];
    // strftime_l returns 0 when the text does not fit, and the buffer's content is then undefined,
    // so it is replaced just as for a date outside the range.
    if (!FieldsOf(GetArgReal(args, 0), &fields) || strftime_l(text, sizeof(text), Format, &fields, CLocale()) == 0)
        strcpy(text, "invalid time");
    SetStringValue(result, text);
}

// Named arrays, because a string literal can't be a template argument. In the C locale 9 March
// 2024, 14:05 gives 03/09/24 for %x, Sat Mar  9 14:05:00 2024 for %c and 14:05:00 for %X.
constexpr char DateFormat[] = "%x";
constexpr char DatetimeFormat[] = "%c";
constexpr char TimeFormat[] = "%X";

// ---- Comparisons and spans ----

double Compare(double a, double b)
{
    return a == b ? 0.0 : a > b ? 1.0 : -1.0;
}

// Compares the full numbers without tolerance, giving -1, 0 or 1; a difference in the fraction of
// a second counts.
void F_DateCompareDatetime(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    Result_SetReal(result, Compare(GetArgReal(args, 0), GetArgReal(args, 1)));
}

// Only the whole days count: 45000.1 and 45000.9 compare as equal.
void F_DateCompareDate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    Result_SetReal(result, Compare(Trunc32(GetArgReal(args, 0)), Trunc32(GetArgReal(args, 1))));
}

// Only the fractions count: 45010.25 comes before 45000.75, though its day is later.
void F_DateCompareTime(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    Result_SetReal(result, Compare(TimeOf(GetArgReal(args, 0)), TimeOf(GetArgReal(args, 1))));
}

// The difference, times the factor, made absolute: fractional, no calendar.
template <const double* Factor>
void F_DateSpan(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    Result_SetReal(result, std::fabs((GetArgReal(args, 0) - GetArgReal(args, 1)) * *Factor));
}

// The factors are named constants because F_DateSpan takes their address as template argument.
// Months and years are averages, 30.4375 being 365.25 / 12, so 60.875 days span 2 months whatever
// the calendar says.
constexpr double DaysPerDay = 1.0;
constexpr double HoursPerDay = 24.0;
constexpr double MinutesPerDay = 1440.0;
constexpr double SecondsPerDay = 86400.0;
constexpr double WeeksPerDay = 1.0 / 7.0;
constexpr double MonthsPerDay = 1.0 / 30.4375;
constexpr double YearsPerDay = 1.0 / 365.25;

// ---- Stepping (always UTC) ----

enum StepField { STEP_SECOND, STEP_MINUTE, STEP_HOUR, STEP_DAY, STEP_WEEK, STEP_MONTH, STEP_YEAR };

// Adds in 64 bits and refuses a sum that does not fit the int field, leaving the field as it was.
bool AddToField(int* field, int64_t amount)
{
    const int64_t sum = static_cast<int64_t>(*field) + amount;
    if (sum < INT32_MIN || sum > INT32_MAX)
        return false;
    *field = static_cast<int>(sum);
    return true;
}

// Splits the date, adds to a single field and lets the join carry the excess: 31 January plus one
// month is 31 February, which becomes 2 or 3 March. Splitting and joining both in UTC keeps
// daylight saving from shifting the hour.
template <StepField Field>
void F_DateInc(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const double date = GetArgReal(args, 0);
    // Widened to 64 bits so that the 7 * amount of the week step can't overflow.
    const int64_t amount = GetArgInt32(args, 1);
    struct tm fields;
    if (!Date_Split(Date_ToSeconds(date), true, &fields)) {
        // A date that can't be split gives plain -1, while a step that fails or lands before 1970
        // gives the date of second -1, about 25568.99999.
        Result_SetReal(result, -1.0);
        return;
    }
    bool added = false;
    switch (Field) {
    case STEP_SECOND:
        added = AddToField(&fields.tm_sec, amount);
        break;
    case STEP_MINUTE:
        added = AddToField(&fields.tm_min, amount);
        break;
    case STEP_HOUR:
        added = AddToField(&fields.tm_hour, amount);
        break;
    case STEP_DAY:
        added = AddToField(&fields.tm_mday, amount);
        break;
    case STEP_WEEK:
        added = AddToField(&fields.tm_mday, 7 * amount);
        break;
    case STEP_MONTH:
        added = AddToField(&fields.tm_mon, amount);
        break;
    case STEP_YEAR:
        added = AddToField(&fields.tm_year, amount);
        break;
    }
    int64_t seconds = -1;
    if (!added || !Date_Join(&fields, true, &seconds))
        seconds = -1;
    Result_SetReal(result, Date_FromSeconds(seconds));
}

// ---- Validation ----

bool ValidTime(int32_t hour, int32_t minute, int32_t second)
{
    // The casts fold both bounds into one test: -1 becomes 4294967295 and fails the upper limit.
    return static_cast<uint32_t>(hour) <= 23 && static_cast<uint32_t>(minute) <= 59 &&
           static_cast<uint32_t>(second) <= 59;
}

void F_DateValidDate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    const int32_t year = GetArgInt32(args, 0);
    const int32_t month = GetArgInt32(args, 1);
    const int32_t day = GetArgInt32(args, 2);
    // The script passes year, month, day, but Date_IsValid takes day, month, year.
    Result_SetReal(result, Date_IsValid(day, month, year) ? 1.0 : 0.0);
}

void F_DateValidDatetime(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 6)
        return;
    const int32_t year = GetArgInt32(args, 0);
    const int32_t month = GetArgInt32(args, 1);
    const int32_t day = GetArgInt32(args, 2);
    const bool valid =
        Date_IsValid(day, month, year) && ValidTime(GetArgInt32(args, 3), GetArgInt32(args, 4), GetArgInt32(args, 5));
    Result_SetReal(result, valid ? 1.0 : 0.0);
}

void F_DateValidTime(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    Result_SetReal(result, ValidTime(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2)) ? 1.0 : 0.0);
}

}  // namespace

// Every fourth year, except centuries not divisible by 400: 2000 is a leap year, 1900 is not.
bool Date_IsLeapYear(int32_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The month is tested before MonthLength runs, because that function indexes its table with it.
bool Date_IsValid(int32_t day, int32_t month, int32_t year)
{
    return year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= MonthLength(month, year);
}

// Counts from 1 January 0:00, adding the full months before the given one. 1 March 0:00 of a leap
// year is 31 + 29 = 60 days, or 5184000 seconds. A negative year or a month outside 1 to 12 gives
// 0; day and time are not checked.
int32_t Date_SecondsIntoYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    if (year < 0 || month < 1 || month > 12)
        return 0;
    int32_t days = 0;
    for (int32_t m = 1; m < month; ++m)
        days += MonthLength(m, year);
    return (((days + day - 1) * 24 + hour) * 60 + minute) * 60 + second;
}

// The half second puts the date in the middle of its second, so rounding in the division can't
// push it into a neighbour: second 0 comes back from Date_ToSeconds as about 0.5, cut to 0.
double Date_FromSeconds(int64_t seconds)
{
    return (static_cast<double>(seconds) + 0.5) / SECONDS_PER_DAY + EPOCH_DAY;
}

int64_t Date_ToSeconds(double date)
{
    return Trunc64((date - EPOCH_DAY) * SECONDS_PER_DAY);
}

bool Date_Split(int64_t seconds, bool utc, struct tm* fields)
{
    // Local time is accepted from the epoch on, UTC from 12 hours earlier. When the range test
    // fails, fields is left unwritten.
    if (seconds < (utc ? UTC_MIN_SECONDS : 0) || seconds > DATE_MAX_SECONDS)
        return false;
    const auto t = static_cast<time_t>(seconds);
    return (utc ? gmtime_r(&t, fields) : localtime_r(&t, fields)) != nullptr;
}

// timegm and mktime also normalise the caller's fields in place. Their error value -1 is caught by
// the test for negative times, so moments before 1970 are refused along with real failures, and
// seconds is then left as it was.
bool Date_Join(struct tm* fields, bool utc, int64_t* seconds)
{
    const time_t t = utc ? timegm(fields) : mktime(fields);
    if (t < 0 || t > DATE_MAX_SECONDS)
        return false;
    *seconds = static_cast<int64_t>(t);
    return true;
}

// Returns a pointer to one shared struct that the next call overwrites, so copy what must last;
// null when the clock is outside the range.
struct tm* Date_CurrentTm()
{
    static struct tm shared;
    return Date_Split(static_cast<int64_t>(time(nullptr)), DateUseUtc, &shared) ? &shared : nullptr;
}

// The second template argument of F_DateGet is the answer for a date outside the range: -1 for the
// plain fields, 0 for the counts into the year, and 365 for the days in a year.
void DateFunctions_Register()
{
    static const BuiltinRow entries[] = {
        {"date_current_datetime", F_DateCurrentDatetime, 0, 0},
        {"date_current_date", F_DateCurrentDatetime, 0, 0},
        {"date_current_time", F_DateCurrentDatetime, 0, 0},
        {"date_create_datetime", F_DateCreateDatetime, 6, 0},
        {"date_create_date", F_DateCreateDate, 3, 0},
        {"date_create_time", F_DateCreateTime, 3, 0},
        {"date_valid_datetime", F_DateValidDatetime, 6, 0},
        {"date_valid_date", F_DateValidDate, 3, 0},
        {"date_valid_time", F_DateValidTime, 3, 0},
        {"date_inc_year", F_DateInc<STEP_YEAR>, 2, 0},
        {"date_inc_month", F_DateInc<STEP_MONTH>, 2, 0},
        {"date_inc_week", F_DateInc<STEP_WEEK>, 2, 0},
        {"date_inc_day", F_DateInc<STEP_DAY>, 2, 0},
        {"date_inc_hour", F_DateInc<STEP_HOUR>, 2, 0},
        {"date_inc_minute", F_DateInc<STEP_MINUTE>, 2, 0},
        {"date_inc_second", F_DateInc<STEP_SECOND>, 2, 0},
        {"date_get_year", F_DateGet<Year, -1>, 1, 0},
        {"date_get_month", F_DateGet<Month, -1>, 1, 0},
        {"date_get_week", F_DateGet<Week, -1>, 1, 0},
        {"date_get_day", F_DateGet<Day, -1>, 1, 0},
        {"date_get_hour", F_DateGet<Hour, -1>, 1, 0},
        {"date_get_minute", F_DateGet<Minute, -1>, 1, 0},
        {"date_get_second", F_DateGet<Second, -1>, 1, 0},
        {"date_get_weekday", F_DateGet<Weekday, -1>, 1, 0},
        {"date_get_day_of_year", F_DateGet<DayOfYear, 0>, 1, 0},
        {"date_get_hour_of_year", F_DateGet<HourOfYear, 0>, 1, 0},
        {"date_get_minute_of_year", F_DateGet<MinuteOfYear, 0>, 1, 0},
        {"date_get_second_of_year", F_DateGet<SecondOfYear, 0>, 1, 0},
        {"date_year_span", F_DateSpan<&YearsPerDay>, 2, 0},
        {"date_month_span", F_DateSpan<&MonthsPerDay>, 2, 0},
        {"date_week_span", F_DateSpan<&WeeksPerDay>, 2, 0},
        {"date_day_span", F_DateSpan<&DaysPerDay>, 2, 0},
        {"date_hour_span", F_DateSpan<&HoursPerDay>, 2, 0},
        {"date_minute_span", F_DateSpan<&MinutesPerDay>, 2, 0},
        {"date_second_span", F_DateSpan<&SecondsPerDay>, 2, 0},
        {"date_compare_datetime", F_DateCompareDatetime, 2, 0},
        {"date_compare_date", F_DateCompareDate, 2, 0},
        {"date_compare_time", F_DateCompareTime, 2, 0},
        {"date_date_of", F_DateDateOf, 1, 0},
        {"date_time_of", F_DateTimeOf, 1, 0},
        {"date_datetime_string", F_DateString<DatetimeFormat>, 1, 0},
        {"date_date_string", F_DateString<DateFormat>, 1, 0},
        {"date_time_string", F_DateString<TimeFormat>, 1, 0},
        {"date_days_in_month", F_DateGet<DaysInMonth, 0>, 1, 0},
        {"date_days_in_year", F_DateGet<DaysInYear, 365>, 1, 0},
        {"date_leap_year", F_DateGet<LeapYear, 0>, 1, 0},
        {"date_is_today", F_DateIsToday, 1, 0},
        {"date_set_timezone", F_DateSetTimezone, 1, 0},
        {"date_get_timezone", F_DateGetTimezone, 0, 0},
    };
    BuiltinFunction_RegisterRows(entries);
}
