/*
 * Checks json_decode and json_encode through the built-in registry, using the ds_* calls to look
 * into the maps and lists that decoding makes and to build those that encoding writes. Structures
 * are passed around as numeric ids, and a nested one is an entry whose value is the id of another
 * map or list. Decoding is checked for its fallback to a "default" entry, its treatment of nulls
 * and large integers, and its nesting limit. Encoding is checked against exact texts, including
 * member order, and several tests send the text round again to compare. The fixture frees the
 * structures after each test, so most tests leave theirs alive.
 */
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cmath>
#include <string>

#include "ds/DsTestSupport.h"
#include "ds/Json.h"
#include "ds/JsonFunctions.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptArray.h"

namespace {

class JsonTest : public DsFixture {
protected:
    // The base registers the ds_* built-ins that the tests call beside the JSON ones. Its
    // inherited TearDown frees the registry and the structures, so nothing needs undoing here.
    void SetUp() override
    {
        DsFixture::SetUp();
        JsonFunctions_Register();
    }
    // The "default" entry of a decoded map.
    static DsVal Default(double map) { return Call("ds_map_find_value", {map, "default"}); }
    // Text() turns a missing text into "", so an empty result stands for either.
    static std::string Encode(double map) { return Call("json_encode", {map}).Text(); }
};

TEST_F(JsonTest, DecodeWrapsBareValuesAndArraysInADefaultEntry)
{
    // None of these parses as an object or a whole array, so each must come back letter for
    // letter, spaces included. "12" stays a text and does not become a number.
    const struct {
        const char* text;
        const char* expected;
    } strings[] = {
        {"hello", "hello"},
        {"12", "12"},
        {"  true ", "  true "},
        {"{abc}", "{abc}"},
        // A quote or a backslash is kept as it is, never parsed.
        {"say \"hi\" \\", "say \"hi\" \\"},
        {"x\" }, \"evil\" : { \"a\" : 1", "x\" }, \"evil\" : { \"a\" : 1"},
        {"[1, 2", "[1, 2"},
    };
    // The size check matters for the text with "evil" in it: pasted unescaped into a JSON wrapper,
    // it would close the default entry early and add a second one.
    for (const auto& c : strings) {
        const double map = Num("json_decode", {c.text});
        ASSERT_GE(map, 0) << c.text;
        EXPECT_EQ(Default(map).Text(), c.expected) << c.text;
        EXPECT_EQ(Num("ds_map_size", {map}), 1) << c.text;
    }
    // A number as the argument is first turned into text, with two decimals even when it is whole.
    EXPECT_EQ(Default(Num("json_decode", {3})).Text(), "3.00");

    // A byte order mark and the blanks around the array are skipped. The array becomes a list,
    // whose id is the value of the default entry.
    const double wrapped = Num("json_decode", {"\xEF\xBB\xBF [1, null, {\"a\": 2}] "});
    const DsVal list = Default(wrapped);
    EXPECT_EQ(Num("ds_list_size", {list.Real()}), 3);
    EXPECT_EQ(Num("ds_list_find_value", {list.Real(), 0}), 1);
    // Inside an array a null has to hold its place, so it reads as 0. In an object the entry is
    // left out instead.
    EXPECT_EQ(Num("ds_list_find_value", {list.Real(), 1}), 0);
    const DsVal inner = Call("ds_list_find_value", {list.Real(), 2});
    EXPECT_EQ(Num("ds_map_find_value", {inner.Real(), "a"}), 2);
    // The nested structures belong to the outer map.
    Call("ds_map_destroy", {wrapped});
    // Seven strings and the number 3 each left one map alive, eight in all. A ninth would mean
    // that the inner map had outlived its owner.
    EXPECT_EQ(DsMap_LiveCount(), static_cast<int32_t>(std::size(strings)) + 1);
}

TEST_F(JsonTest, DecodeObjectsSkipsNullsKeepsBigIntegersAndLimitsNesting)
{
    const double map = Num("json_decode", {"{ \"n\": null, \"big\": 1099511627776, \"s\": \"t\", \"b\": true, "
                                           "\"r\": 0.5, \"o\": { \"x\": [ ] } }"});
    ASSERT_GE(map, 0);
    EXPECT_EQ(Num("ds_map_exists", {map, "n"}), 0);
    // The value is 2 to the power 40, which a 32-bit integer could not hold.
    EXPECT_EQ(Num("ds_map_find_value", {map, "big"}), std::ldexp(1.0, 40));
    EXPECT_EQ(Call("ds_map_find_value", {map, "s"}).Text(), "t");
    EXPECT_EQ(Num("ds_map_find_value", {map, "b"}), 1);
    EXPECT_EQ(Num("ds_map_find_value", {map, "r"}), 0.5);
    const DsVal nested = Call("ds_map_find_value", {map, "o"});
    // The value under "o" is the id of a map, and "x" in that map is the id of a list, which
    // exists though it has no items.
    EXPECT_EQ(Num("ds_list_size", {Call("ds_map_find_value", {nested.Real(), "x"}).Real()}), 0);

    // Forty levels are more than the decoder accepts, although the text is otherwise well formed.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "{\"a\":";
    deep += "1";
    for (int i = 0; i < 40; ++i)
        deep += "}";
    EXPECT_EQ(Json_DecodeToMap(deep.c_str(), -1), -1);
    // json_decode keeps a text that does not parse as the default string.
    EXPECT_EQ(Default(Num("json_decode", {deep})).Text(), deep);
    // Json_DecodeToMap takes only an object at the top, and the wrapping of arrays is added by
    // json_decode. In the call after this, 12345 is not the id of a map made here, so that fails
    // as well.
    EXPECT_EQ(Json_DecodeToMap("[1]", -1), -1);
    EXPECT_EQ(Json_DecodeToMap("{\"k\": 1}", 12345), -1);
}

TEST_F(JsonTest, DecodeReadsIntegersBeyondSixtyFourBitsAsTheNearestDouble)
{
    // The values lie on different sides of the limits: "a" and "d" exceed even an unsigned 64-bit
    // integer, "b" is below the signed minimum, and "c" fits unsigned but not signed. Clamping to
    // the signed maximum would give about 9.22e18 for "a".
    const double map = Num("json_decode", {"{ \"a\": 100000000000000000000, \"b\": -10000000000000000000, "
                                           "\"c\": 12345678901234567890, \"d\": [ 18446744073709551616 ], "
                                           "\"e\": \"100000000000000000000\" }"});
    ASSERT_GE(map, 0);
    EXPECT_EQ(Num("ds_map_find_value", {map, "a"}), 1e20);
    EXPECT_EQ(Num("ds_map_find_value", {map, "b"}), -1e19);
    EXPECT_EQ(Num("ds_map_find_value", {map, "c"}), 12345678901234567890.0);
    const DsVal list = Call("ds_map_find_value", {map, "d"});
    EXPECT_EQ(Num("ds_list_find_value", {list.Real(), 0}), 18446744073709551616.0);
    // The same digits inside quotes are a string and must not be touched by the handling of large
    // numbers.
    EXPECT_EQ(Call("ds_map_find_value", {map, "e"}).Text(), "100000000000000000000");
}

TEST_F(JsonTest, EncodeWritesAValueByOneRuleWhereverItSits)
{
    // The first value is 2 to the power 33 plus 5, so cutting it to 32 bits would write 5. A
    // pointer becomes null, which keeps its address out of the text.
    const DsVal values[] = {DsVal::Kind(KIND_INT64, 8589934597), DsVal(3.0), DsVal::Kind(KIND_PTR, 0x1234), DsVal(NAN),
                            DsVal(-INFINITY)};
    const char* const text = "8589934597, 3.000000, null, NaN, -Infinity";
    const double map = Num("ds_map_create", {});
    const double list = Num("ds_list_create", {});
    // A bare ScriptValue does not look after itself as DsVal does, so it is set to undefined
    // before use and released by hand below.
    ScriptValue array;
    SetValueUndefined(&array);
    for (int i = 0; i < static_cast<int>(std::size(values)); ++i) {
        Call("ds_list_add", {list, values[i]});
        SetIndexedValue(&array, values[i].Ptr(), i);
    }
    // Adding through ds_map_add_list makes the entry encode as a nested array. A plain add would
    // store just the number of the id.
    Call("ds_map_add_list", {map, "list", list});
    DsVal arrayValue;
    *arrayValue.Ptr() = array;
    // The copy in arrayValue has been made by now, so dropping this reference leaves the array
    // alive for the call that follows.
    ReleaseValue(&array);
    Call("ds_map_add", {map, "array", arrayValue});
    EXPECT_EQ(Encode(map), std::string("{ \"array\": [ ") + text + " ], \"list\": [ " + text + " ] }");
    // What is written is read back.
    const double again = Num("json_decode", {Encode(map)});
    // The pointer's null keeps its place in the list, so NaN is still at index 3 and the infinity
    // at index 4.
    const DsVal back = Call("ds_map_find_value", {again, "list"});
    EXPECT_EQ(Num("ds_list_find_value", {back.Real(), 0}), 8589934597.0);
    EXPECT_TRUE(std::isnan(Num("ds_list_find_value", {back.Real(), 3})));
    EXPECT_EQ(Num("ds_list_find_value", {back.Real(), 4}), -INFINITY);
}

TEST_F(JsonTest, EncodeWritesTheSpacedTextForm)
{
    const double map = Num("ds_map_create", {});
    // The real key 2.7 is cut to "2", not rounded to "3".
    Call("ds_map_add", {map, 2.7, "key two"});
    Call("ds_map_add", {map, "whole", 2});
    // A real gets at least six decimals, as in 2.000000, but this one needs a seventh and keeps
    // it.
    Call("ds_map_add", {map, "fine", 0.1234567});
    Call("ds_map_add", {map, "text", "a/b\"c\n"});
    Call("ds_map_add", {map, "big", DsVal::Kind(KIND_INT64, int64_t{1} << 40)});
    Call("ds_map_add", {map, "small", DsVal::Kind(KIND_INT32, -5)});
    Call("ds_map_add", {map, "none", DsVal()});
    const double list = Num("ds_list_create", {});
    Call("ds_map_add_list", {map, "list", list});
    // Members come in the map's own order.
    EXPECT_EQ(Encode(map), "{ \"2\": \"key two\", \"none\": null, \"text\": \"a\\/b\\\"c\\n\", \"fine\": 0.1234567, "
                           "\"whole\": 2.000000, \"big\": 1099511627776, \"list\": [ ], \"small\": -5 }");
    // The map holds the id of the list and not a copy, so items added after the list was attached
    // show up in the next encoding.
    Call("ds_list_add", {list, 1});
    Call("ds_list_add", {list, "x"});
    EXPECT_NE(Encode(map).find("\"list\": [ 1.000000, \"x\" ]"), std::string::npos);
    EXPECT_EQ(Encode(Num("ds_map_create", {})), "{ }");
    // An id without a map gives an empty text, which differs from the "{ }" of an empty map.
    EXPECT_EQ(Encode(9999), "");
    EXPECT_EQ(Encode(-1), "");
}

// A mark whose structure is gone (destroyed, or an id never made) is written
// null, with nothing reported, in a map or in a list, for a list as for a
// map.
TEST_F(JsonTest, EncodeWritesAMarkWhoseStructureIsGoneAsNullSilently)
{
    const struct {
        const char* what;
        uint32_t mark;
        bool destroyed;
    } cases[] = {{"a destroyed list", DS_MARK_LIST, true},
                 {"a list never made", DS_MARK_LIST, false},
                 {"a destroyed map", DS_MARK_MAP, true},
                 {"a map never made", DS_MARK_MAP, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double map = Num("ds_map_create", {});
        const double list = Num("ds_list_create", {});
        Call("ds_map_add_list", {map, "list", list});
        double gone = 999;
        if (c.destroyed) {
            // Made after the map and the list, so that neither of them can take over the freed id
            // and give the mark a living structure again.
            gone = c.mark == DS_MARK_LIST ? Num("ds_list_create", {}) : Num("ds_map_create", {});
            Call(c.mark == DS_MARK_LIST ? "ds_list_destroy" : "ds_map_destroy", {gone});
        }
        // Kind stores its second argument as integer bits, while an id is read as a real, so the
        // payload is set afterwards.
        DsVal dangling = DsVal::Kind(KIND_NUMBER | c.mark, 0);
        dangling.Ptr()->real = gone;
        Call("ds_map_add", {map, "gone", dangling});
        Call("ds_list_add", {list, dangling});
        EXPECT_EQ(Encode(map), "{ \"gone\": null, \"list\": [ null ] }");
        EXPECT_EQ(errors.Take(), "");
        Call("ds_map_destroy", {map});
    }
}

TEST_F(JsonTest, EncodeThenDecodeGivesAnEqualMap)
{
    // The two encodings are compared with each other and not with this source, because the encoder
    // has its own spacing and writes a real 1 as 1.000000.
    const double map = Num("json_decode", {"{ \"a\": [ 1, { \"b\": \"c\" } ], \"d\": 1099511627776 }"});
    const std::string text = Encode(map);
    const double again = Num("json_decode", {text});
    EXPECT_EQ(Encode(again), text);
}

// A decoded map is a map as ds_map_create makes it, so it iterates as the
// map that was encoded did: the text comes back the same, nested maps too.
TEST_F(JsonTest, ADecodedMapIteratesAsTheMapThatWasEncoded)
{
    const double map = Num("ds_map_create", {});
    const double inner = Num("ds_map_create", {});
    // Forty keys are enough for the order of the buckets to differ visibly from the order of
    // adding.
    for (int i = 0; i < 40; ++i) {
        Call("ds_map_add", {map, "k" + std::to_string(i), i});
        Call("ds_map_add", {inner, "n" + std::to_string(i), "v"});
    }
    Call("ds_map_add_map", {map, "inner", inner});
    // The check below uses rfind with position 0 as a test for a prefix, so only the first four
    // keys are pinned.
    const std::string text = Encode(map);
    // The keys in the order of their buckets among 256, not as added.
    EXPECT_EQ(text.rfind("{ \"k18\": 18.000000, \"k16\": 16.000000, \"k33\": 33.000000, \"k37\"", 0), 0u) << text;
    // The decoder meets the keys in the order of the text, k18 first, while the first map was
    // filled from k0 up. Equal texts therefore show that iteration does not depend on the order of
    // adding.
    const double decoded = Num("json_decode", {text});
    EXPECT_EQ(Encode(decoded), text);
    EXPECT_EQ(Call("ds_map_find_first", {decoded}).Text(), Call("ds_map_find_first", {map}).Text());
}

}  // namespace
