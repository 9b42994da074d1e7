// Dates as plain reals and the date built-ins.
//
// A date counts days: 25569 is 1 January 1970 00:00:00 UTC, the fraction is
// the time of day. A whole second t (since the epoch, UTC) becomes
// (t + 0.5) / 86400 + 25569, so truncating back gives the same second. A date
// always names an instant; the time-zone setting (local at start) only
// decides whether it splits into calendar fields in local time or in UTC.
//
// The calendar range is explicit and the same on every C library: UTC
// fields exist from 12 hours before the epoch, local fields from the epoch,
// both up to the end of the year 3000; joining fields back into an instant
// succeeds only inside [epoch, end of 3000]. Formatting uses the C locale
// and never touches the process locale. Main thread only.
#pragma once

#include <cstdint>
#include <ctime>

// The last second of the year 3000 (UTC).
constexpr int64_t DATE_MAX_SECONDS = 32535215999;

bool Date_IsLeapYear(int32_t year);
// A calendar date from 1 January 1970 on (month 1-12, day inside its month).
bool Date_IsValid(int32_t day, int32_t month, int32_t year);
// Seconds from the start of the year to the fields (month 1-12); 0 for a
// negative year.
int32_t Date_SecondsIntoYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);

double Date_FromSeconds(int64_t seconds);
// Truncation toward zero of the seconds since the epoch; INT64_MIN for a
// date beyond 64 bits or NaN.
int64_t Date_ToSeconds(double date);
// The calendar fields of an instant in UTC or local time; false outside the
// range above.
bool Date_Split(int64_t seconds, bool utc, struct tm* fields);
// The instant of the fields (normalising overflowing ones) in UTC or local
// time, daylight saving left to the library; false outside [0,
// DATE_MAX_SECONDS].
bool Date_Join(struct tm* fields, bool utc, int64_t* seconds);

// The current instant's fields by the time-zone setting: a record shared
// until the next call, or null when the clock lies outside the range.
struct tm* Date_CurrentTm();

// True when calendar fields are read in UTC.
extern bool DateUseUtc;

// Registers the 49 date built-ins, date_current_datetime first and
// date_get_timezone last.
void DateFunctions_Register();
