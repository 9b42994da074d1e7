// Date built-ins: dates from calendar fields and back in UTC and in a fixed
// local zone, the counters of the year, arithmetic across month ends and leap
// years, validation, spans and comparisons, the explicit calendar range (dates
// near the epoch, before it and past the year 3000), time-only dates, and
// date texts in the C locale without touching the process locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "ds/BuiltinCallSupport.h"
#include "ds/DateFunctions.h"
#include "ds/MiscFunctions.h"
#include "vm/ErrorTestSupport.h"

namespace {

// Registers the date built-ins and reads dates as UTC before each test. The table and DateUseUtc
// are both global, so TearDown empties the one and sets the other back to false; otherwise the
// count and positions checked below, or the zone a later test reads its dates in, would depend on
// what ran before.
class DateBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        DateFunctions_Register();
        DateUseUtc = true;
    }
    void TearDown() override
    {
        BuiltinFunction_FreeAll();
        DateUseUtc = false;
    }

    // Builds a date through date_create_datetime itself, so an expected value carries the same
    // half-second offset as the result it is compared with. That lets the tables below compare
    // doubles with exact equality.
    static double Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
    {
        return CallBuiltin("date_create_datetime", {year, month, day, hour, minute, second}).Real();
    }
    static double Get(const char* name, double date) { return CallBuiltin(name, {date}).Real(); }
};

TEST_F(DateBuiltins, RegistersFortyNineInOrder)
{
    ASSERT_EQ(BuiltinFunctionCount, 49);
    EXPECT_STREQ(BuiltinFunctions[0].name, "date_current_datetime");
    EXPECT_STREQ(BuiltinFunctions[48].name, "date_get_timezone");
    for (int32_t i = 0; i < BuiltinFunctionCount; ++i)
        EXPECT_EQ(BuiltinFunctions[i].flag, 0) << BuiltinFunctions[i].name;
}

TEST_F(DateBuiltins, CreatedDatesSplitBackIntoTheirFields)
{
    // Day 25569 is 1 January 1970 and 15 March 2019 lies 17970 days later, which gives 43539. A
    // created date also carries half a second, so it stands in the middle of its second, where
    // tiny rounding in the day fraction cannot carry it into a neighbouring one.
    const double d = CallBuiltin("date_create_date", {2019, 3, 15}).Real();
    EXPECT_DOUBLE_EQ(d, 43539 + 0.5 / 86400);
    struct Case {
        const char* name;
        double expected;
    };
    // Weekdays count from Sunday as 0, so this Friday is 5, and the day of the year starts at 1:
    // 31 + 28 + 15 = 74.
    const Case cases[] = {
        {"date_get_year", 2019},    {"date_get_month", 3},  {"date_get_day", 15},         {"date_get_weekday", 5},
        {"date_get_hour", 0},       {"date_get_minute", 0}, {"date_get_second", 0},       {"date_days_in_month", 31},
        {"date_days_in_year", 365}, {"date_leap_year", 0},  {"date_get_day_of_year", 74},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.name, d), c.expected) << c.name;

    const double t = Date(2020, 12, 31, 23, 59, 58);
    EXPECT_EQ(Get("date_get_second", t), 58);
    EXPECT_EQ(Get("date_get_minute", t), 59);
    EXPECT_EQ(Get("date_get_hour", t), 23);
}

TEST_F(DateBuiltins, CountersOfTheYear)
{
    struct Case {
        double date;
        const char* name;
        double expected;
    };
    // Week 0 holds the days before the first Monday. 2019 begins on a Tuesday, so Sunday 6 January
    // is still week 0 and week 1 runs from the 7th to the 13th. The hour, minute and second
    // counters drop what is left over: 2 January 00:01:30 is minute 1440 + 1 = 1441.
    const Case cases[] = {
        {Date(2019, 1, 1), "date_get_day_of_year", 1},
        {Date(2020, 12, 31), "date_get_day_of_year", 366},
        {Date(2019, 12, 31), "date_get_day_of_year", 365},
        {Date(2019, 1, 1, 5, 30), "date_get_hour_of_year", 5},
        {Date(2019, 1, 2, 0, 1, 30), "date_get_minute_of_year", 1441},
        {Date(2019, 1, 1, 0, 1, 30), "date_get_second_of_year", 90},
        {Date(2019, 1, 6), "date_get_week", 0},
        {Date(2019, 1, 7), "date_get_week", 1},
        {Date(2019, 1, 13), "date_get_week", 1},
        {Date(2019, 1, 14), "date_get_week", 2},
        {Date(2000, 2, 10), "date_days_in_month", 29},
        {Date(1900 + 200, 2, 10), "date_days_in_month", 28},
        {Date(2024, 6, 1), "date_leap_year", 1},
        {Date(2024, 6, 1), "date_days_in_year", 366},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.name, c.date), c.expected) << c.name << " #" << (&c - cases);
}

TEST_F(DateBuiltins, StepsAcrossMonthEndsAndLeapYears)
{
    struct Case {
        const char* name;
        double from;
        int amount;
        double expected;
    };
    // A month or year step changes that field and lets surplus days run on: 31 January 2019 plus
    // one month becomes 31 February, three days past the 28th, so 3 March; in 2020 it is 2 March.
    const Case cases[] = {
        {"date_inc_month", Date(2019, 1, 31), 1, Date(2019, 3, 3)},
        {"date_inc_month", Date(2020, 1, 31), 1, Date(2020, 3, 2)},
        {"date_inc_day", Date(2020, 3, 1), -1, Date(2020, 2, 29)},
        {"date_inc_day", Date(2019, 3, 1), -1, Date(2019, 2, 28)},
        {"date_inc_day", Date(2019, 12, 31), 1, Date(2020, 1, 1)},
        {"date_inc_year", Date(2020, 2, 29), 1, Date(2021, 3, 1)},
        {"date_inc_week", Date(2019, 12, 28), 1, Date(2020, 1, 4)},
        {"date_inc_hour", Date(2019, 1, 1, 23), 2, Date(2019, 1, 2, 1)},
        {"date_inc_minute", Date(2019, 1, 1), -1, Date(2018, 12, 31, 23, 59)},
        {"date_inc_second", Date(2019, 1, 1, 0, 0, 59), 1, Date(2019, 1, 1, 0, 1)},
        {"date_inc_month", Date(2019, 5, 15), -12, Date(2018, 5, 15)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallBuiltin(c.name, {c.from, c.amount}).Real(), c.expected) << c.name << " #" << (&c - cases);

    // Stepping before 1970 or past the range gives the date of second -1,
    // silently; so does a date outside the range.
    const double minusOne = Date_FromSeconds(-1);
    ErrorGuard errors;
    EXPECT_EQ(CallBuiltin("date_inc_year", {Date(1971, 1, 1), -5}).Real(), minusOne);
    EXPECT_EQ(CallBuiltin("date_inc_year", {Date(2019, 1, 1), 2000}).Real(), minusOne);
    EXPECT_EQ(CallBuiltin("date_inc_day", {100.0, 1}).Real(), -1);
    // The largest 32-bit amount, 24855 days and 03:14:07, must be added without wrapping; it ends
    // in 2087, well inside the range.
    EXPECT_EQ(CallBuiltin("date_inc_second", {Date(2019, 1, 1), 2147483647}).Real(), Date(2087, 1, 19, 3, 14, 7));
    EXPECT_FALSE(errors.Occurred());
}

TEST_F(DateBuiltins, ValidationOfFields)
{
    struct Case {
        const char* name;
        std::vector<Value> args;
        double expected;
    };
    // Validation refuses what creation would normalise: 29 February 2019 is invalid here, while
    // date_create_date turns it into 1 March.
    const Case cases[] = {
        {"date_valid_date", {2019, 2, 29}, 0},
        {"date_valid_date", {2020, 2, 29}, 1},
        {"date_valid_date", {1969, 1, 1}, 0},
        {"date_valid_date", {2019, 13, 1}, 0},
        {"date_valid_date", {2019, 4, 31}, 0},
        {"date_valid_date", {2019, 4, 0}, 0},
        {"date_valid_time", {24, 0, 0}, 0},
        {"date_valid_time", {-1, 0, 0}, 0},
        {"date_valid_time", {23, 59, 59}, 1},
        {"date_valid_time", {0, 60, 0}, 0},
        {"date_valid_datetime", {2019, 1, 1, 23, 59, 59}, 1},
        {"date_valid_datetime", {2019, 1, 1, 0, 0, -1}, 0},
        {"date_valid_datetime", {2019, 2, 30, 0, 0, 0}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallBuiltin(c.name, c.args).Real(), c.expected) << c.name << " #" << (&c - cases);

    EXPECT_TRUE(Date_IsValid(29, 2, 2000));
    EXPECT_FALSE(Date_IsValid(29, 2, 2100));
    EXPECT_FALSE(Date_IsValid(1, 1, 1969));
    // January and February of a leap year are 31 + 29 = 60 days; a negative year gives 0 instead
    // of a count.
    EXPECT_EQ(Date_SecondsIntoYear(2020, 3, 1, 0, 0, 0), 60 * 86400);
    EXPECT_EQ(Date_SecondsIntoYear(-1, 3, 1, 0, 0, 0), 0);
}

TEST_F(DateBuiltins, SpansAndComparisons)
{
    const double d = 43539.05;
    struct Case {
        const char* name;
        double a;
        double b;
        double expected;
    };
    // The earlier date may stand first or second; the spans are positive either way and may be
    // fractional. A month counts as 30.4375 days, a twelfth of 365.25. date_compare_date looks at
    // whole days: d + 0.9 is 43539.95, still the same day. date_compare_datetime has no tolerance,
    // so 1e-6 of a day already counts as later, and a NaN in front gives -1. date_compare_time
    // looks at the fractions alone, 0.25 against 0.5.
    const Case cases[] = {
        {"date_month_span", 43539, 43539 + 30.4375, 1},
        {"date_year_span", 40000 + 365.25, 40000, 1},
        {"date_week_span", 10, 24, 2},
        {"date_day_span", 3.5, 1, 2.5},
        {"date_hour_span", 1, 1.5, 12},
        {"date_minute_span", 1, 1.5, 720},
        {"date_second_span", 1.5, 1, 43200},
        {"date_compare_date", d, d + 0.9, 0},
        {"date_compare_date", d, d + 1, -1},
        {"date_compare_datetime", d, d, 0},
        {"date_compare_datetime", d + 1e-6, d, 1},
        {"date_compare_datetime", std::nan(""), d, -1},
        {"date_compare_time", 10.25, 3.5, -1},
        {"date_compare_time", 10.5, 3.5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallBuiltin(c.name, {c.a, c.b}).Real(), c.expected) << c.name << " #" << (&c - cases);
    EXPECT_EQ(Get("date_date_of", 43539.75), 43539);
    EXPECT_EQ(Get("date_time_of", 43539.75), 0.75);
    // The fraction keeps the sign of the date; rounding down to the whole day first would give
    // 0.75.
    EXPECT_EQ(Get("date_time_of", -2.25), -0.25);
}

TEST_F(DateBuiltins, CreatingBeforeTheEpochIsAnError)
{
    ErrorGuard errors;
    const double minusOne = Date_FromSeconds(-1);
    const std::vector<std::vector<Value>> dates = {{1960, 1, 1}, {3001, 1, 1}};
    for (const auto& args : dates) {
        EXPECT_EQ(CallBuiltin("date_create_date", args).Real(), minusOne);
        EXPECT_EQ(errors.Take(), "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    }
    // A year below 1900 is read as 1900, which is refused the same way.
    EXPECT_EQ(CallBuiltin("date_create_datetime", {1800, 1, 1, 0, 0, 0}).Real(), minusOne);
    EXPECT_NE(errors.Take(), "");
    // Overflowing fields are normalised, inside the range.
    EXPECT_EQ(CallBuiltin("date_create_date", {2019, 2, 29}).Real(), Date(2019, 3, 1));
    EXPECT_FALSE(errors.Occurred());
}

TEST_F(DateBuiltins, TimeOnlyDatesAreFractionsOfDayZero)
{
    ErrorGuard errors;
    struct Case {
        int hour, minute, second;
        double seconds;
    };
    // Hour 25 is neither wrapped nor refused; it gives 90000 seconds, a little more than one day.
    const Case cases[] = {{0, 0, 0, 0}, {12, 0, 0, 43200}, {23, 59, 59, 86399}, {25, 0, 0, 90000}};
    for (const Case& c : cases) {
        const double t = CallBuiltin("date_create_time", {c.hour, c.minute, c.second}).Real();
        EXPECT_DOUBLE_EQ(t, (c.seconds + 0.5) / 86400) << c.hour;
    }
    EXPECT_FALSE(errors.Occurred());
    const double noon = CallBuiltin("date_create_time", {12, 0, 0}).Real();
    // Around day 43590 neighbouring doubles lie about 7e-12 apart, so the fraction cut from a full
    // date need not match the time-only value bit for bit.
    EXPECT_NEAR(noon, Get("date_time_of", Date(2019, 5, 5, 12, 0, 0)), 1e-9);
}

TEST_F(DateBuiltins, TheCalendarRangeIsExplicit)
{
    struct Case {
        double date;
        double year;
    };
    const Case cases[] = {
        // Next to the epoch: the offset from it is used like everywhere.
        {25569.0, 1970},
        {25569.00005, 1970},
        {25568.99995, 1969},
        // UTC fields reach 12 hours before the epoch and no further.
        {25568.5, 1969},
        {25568.4, -1},
        {100, -1},
        // The last second of the year 3000, and the next.
        {Date_FromSeconds(DATE_MAX_SECONDS), 3000},
        {Date_FromSeconds(DATE_MAX_SECONDS + 1), -1},
        {std::nan(""), -1},
        {1e300, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get("date_get_year", c.date), c.year) << c.date;
    // Outside the range the fallback differs by field: the year reads -1, but the days of the
    // month 0 and the days of the year 365.
    EXPECT_EQ(Get("date_days_in_month", 100), 0);
    EXPECT_EQ(Get("date_days_in_year", 100), 365);
    EXPECT_EQ(Get("date_get_day_of_year", 100), 0);
    EXPECT_EQ(CallBuiltin("date_date_string", {100.0}).Text(), "invalid time");
}

TEST_F(DateBuiltins, LocalTimeFollowsTheZone)
{
    // "EST5" describes a zone five hours behind UTC with no summer time, so the expected hours do
    // not depend on the season or on a zone database. The C library picks up the changed variable
    // at tzset.
    setenv("TZ", "EST5", 1);
    tzset();
    CallBuiltin("date_set_timezone", {0});
    EXPECT_EQ(CallBuiltin("date_get_timezone", {}).Real(), 0);
    const double local = CallBuiltin("date_create_date", {2019, 3, 15}).Real();
    // Midnight five hours behind UTC is 05:00 UTC.
    EXPECT_DOUBLE_EQ(local, 43539 + (5 * 3600 + 0.5) / 86400);
    EXPECT_EQ(Get("date_get_hour", local), 0);
    EXPECT_EQ(Get("date_get_day", local), 15);
    // Local fields do not reach before the epoch, even where the local
    // calendar is still in 1970; an instant after it may read as 1969.
    EXPECT_EQ(Get("date_get_year", 25568.9), -1);
    // 25569.1 is 02:24 UTC on 1 January 1970, which is 21:24 on 31 December 1969 in this zone.
    EXPECT_EQ(Get("date_get_year", 25569.1), 1969);

    // The 5 reads back as 1: the setting is a switch, not an offset. The stored date stays the
    // same instant and merely reads five hours later in UTC.
    CallBuiltin("date_set_timezone", {5});
    EXPECT_EQ(CallBuiltin("date_get_timezone", {}).Real(), 1);
    EXPECT_EQ(Get("date_get_hour", local), 5);
    // The zone belongs to the whole process, so it is taken back for the tests that follow. The
    // checks above are EXPECTs, which do not end the test, so these lines are reached even after
    // one has failed.
    unsetenv("TZ");
    tzset();
}

TEST_F(DateBuiltins, TextsUseTheCLocaleAndLeaveTheProcessLocale)
{
    // A null locale only asks for the current name. It is copied at once because a later setlocale
    // call may overwrite the returned text.
    const std::string before = setlocale(LC_ALL, nullptr);
    const double d = Date(2019, 3, 15, 13, 4, 5);
    EXPECT_EQ(CallBuiltin("date_date_string", {d}).Text(), "03/15/19");
    EXPECT_EQ(CallBuiltin("date_time_string", {d}).Text(), "13:04:05");
    EXPECT_EQ(CallBuiltin("date_datetime_string", {d}).Text(), "Fri Mar 15 13:04:05 2019");
    EXPECT_EQ(setlocale(LC_ALL, nullptr), before);
}

TEST_F(DateBuiltins, TheCurrentInstant)
{
    const double now = CallBuiltin("date_current_datetime", {}).Real();
    EXPECT_NEAR(now, Date_FromSeconds(time(nullptr)), 5.0 / 86400);
    // Only the upper side is bounded, so the check holds whether or not the current date carries a
    // time of day.
    EXPECT_EQ(CallBuiltin("date_current_date", {}).Real() - now < 5.0 / 86400, true);
    EXPECT_EQ(Get("date_is_today", now), 1);
    EXPECT_EQ(Get("date_is_today", now - 1), 0);
    EXPECT_EQ(Get("date_is_today", 100), 0);
    const struct tm* fields = Date_CurrentTm();
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(fields->tm_year + 1900, Get("date_get_year", now));
}

}  // namespace
