// Date objects: UTC, parse, toISOString and the time-value arithmetic.
#include "JSTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

#include "js/JSDate.h"
#include "js/JSStartup.h"
#include "vm/GC.h"

namespace {

class JSDates : public JSTest {
protected:
    void SetUp() override
    {
        // The base setup has to run first, and the global objects must exist before Date can be
        // looked up.
        JSTest::SetUp();
        JS_InitGlobalObjects();
        m_date = static_cast<CScriptRef*>(Global("Date").obj);
    }

    double UTC(std::vector<double> parts)
    {
        std::vector<ScriptValue> args;
        for (double part : parts)
            args.push_back(Number(part));
        ScriptValue result = CallMethod(m_date, "UTC", args);
        return result.real;
    }

    // toISOString of new Date(args...).
    std::string ISO(std::vector<ScriptValue> args)
    {
        ScriptValue date;
        m_date->m_construct(&date, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        // Only this local refers to the new date, so it is rooted while the method call may
        // allocate and collect. The pop below must stay paired with it.
        GC_PushRoot(date.obj);
        ScriptValue text = CallMethod(date.obj, "toISOString");
        GC_PopRoot();
        // A call that gives no string yields a marker text, so the comparison fails readably.
        std::string result = text.Kind() == KIND_STRING ? TextOf(text) : "<no text>";
        ReleaseValue(&text);
        return result;
    }

    CScriptRef* m_date = nullptr;
};

TEST_F(JSDates, UTCAndISOText)
{
    EXPECT_EQ(UTC({2000, 0}), 946684800000.0);
    // Years 0 to 99 mean 1900 onwards, so 99 is 1999.
    EXPECT_EQ(UTC({99, 0}), UTC({1999, 0}));
    struct Case {
        // Year, month, day, hour, minute, second, millisecond, with months counted from 0. A month
        // outside 0 to 11 carries into the year: {2020, -1, 1} is December 2019.
        std::vector<double> parts;
        const char* text;
    };
    const Case cases[] = {
        {{2020, 1, 29}, "2020-02-29T00:00:00.000Z"},
        {{2020, 2, 1}, "2020-03-01T00:00:00.000Z"},
        {{2020, 10, 1}, "2020-11-01T00:00:00.000Z"},
        {{2020, -1, 1}, "2019-12-01T00:00:00.000Z"},
        {{1900, 1, 28, 23, 59, 59, 999}, "1900-02-28T23:59:59.999Z"},
        {{2000, 11, 31, 12}, "2000-12-31T12:00:00.000Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ISO({Number(UTC(c.parts))}), c.text) << c.text;
    EXPECT_EQ(ISO({Number(0)}), "1970-01-01T00:00:00.000Z");
    // Times before the epoch must round down: -1 is day -1 plus 86399999 ms, not day 0 with a
    // negative remainder.
    EXPECT_EQ(ISO({Number(-1)}), "1969-12-31T23:59:59.999Z");
    // One day past the largest ECMAScript time value, 8.64e15 ms.
    EXPECT_TRUE(std::isnan(UTC({275760, 8, 14})));

    // One number is kept as it is; components past the range are NaN.
    ScriptValue big;
    ScriptValue nine = Number(9e15);
    m_date->m_construct(&big, nullptr, nullptr, 1, &nine);
    ScriptValue* held = big.obj->FindMemberByName("[[PrimitiveValue]]");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->real, 9e15);
}

TEST_F(JSDates, ParseAndNow)
{
    struct Case {
        const char* text;
        const char* iso;
    };
    // An offset is subtracted to reach UTC: 10:20 at +02:00 is 08:20, and at -01, given without
    // minutes, 11:20. Missing days become 1 and missing times midnight. Text in another form gives
    // time value 0, not NaN.
    const Case cases[] = {
        {"2020-05-17T10:20:30.456+02:00", "2020-05-17T08:20:30.456Z"},
        {"2020-05-17T10:20:30.456-01", "2020-05-17T11:20:30.456Z"},
        {"2020-05-17", "2020-05-17T00:00:00.000Z"},
        {"2020-05", "2020-05-01T00:00:00.000Z"},
        {"May 2020", "1970-01-01T00:00:00.000Z"},
    };
    for (const Case& c : cases) {
        ScriptValue parsed = CallMethod(m_date, "parse", {Text(c.text)});
        EXPECT_EQ(ISO({Number(parsed.real)}), c.iso) << c.text;
        // The constructor given text must agree with parse.
        EXPECT_EQ(ISO({Text(c.text)}), c.iso) << c.text;
    }
    ScriptValue now = CallMethod(m_date, "now");
    // The clock is expected in whole seconds, though expressed in milliseconds.
    EXPECT_EQ(std::fmod(now.real, 1000.0), 0.0);
    EXPECT_GT(now.real, 1.5e12);
}

TEST_F(JSDates, UnimplementedAndRefused)
{
    ErrorGuard guard;
    ScriptValue date;
    m_date->m_construct(&date, nullptr, nullptr, 0, nullptr);
    GC_PushRoot(date.obj);
    CallMethod(date.obj, "getTime");
    EXPECT_EQ(ThrownMember("name"), "ReferenceError");
    EXPECT_EQ(ThrownMember("message"), "unimplemented function");
    // Cleared so that the next check reads the error of its own call and not this one.
    PendingException.value = ScriptValue();
    ScriptValue result;
    // Calls Date as a plain function, which is refused although construction works.
    m_date->m_nativeRoutine(&result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(ThrownMember("message"), "unimplemented function");
    PendingException.value = ScriptValue();
    CallMethod(JS_Prototypes.date, "toISOString");
    EXPECT_EQ(ThrownMember("name"), "RangeError");
    EXPECT_EQ(ThrownMember("message"), "NoMessage");
    GC_PopRoot();
}

}  // namespace
