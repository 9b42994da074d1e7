// The three-way value comparison and the value order.
#include "vm/ValueCompare.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

bool IsNumberLike(uint32_t kind)
{
    return kind == KIND_NUMBER || kind == KIND_BOOL || kind == KIND_INT32 || kind == KIND_INT64;
}

bool HoldsDouble(uint32_t kind)
{
    return kind == KIND_NUMBER || kind == KIND_BOOL;
}

// The place of a kind among the groups: every number-like kind is group 0.
uint32_t GroupRank(uint32_t kind)
{
    if (IsNumberLike(kind))
        return 0;
    return kind <= KIND_ITERATOR ? kind + 1 : KIND_ITERATOR + 2;
}

int Order(int64_t a, int64_t b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

int OrderAddresses(const void* a, const void* b)
{
    const auto x = reinterpret_cast<uintptr_t>(a);
    const auto y = reinterpret_cast<uintptr_t>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// -1, 0 or +1 for a difference beyond the tolerance; a NaN difference is +1.
int OrderDifference(double d, double epsilon)
{
    if (std::fabs(d) <= epsilon)
        return 0;
    return d < 0 ? -1 : 1;
}

// Two number-like values as the comparison takes them (for the order,
// neither is a NaN).
int CompareNumbers(const ScriptValue* a, const ScriptValue* b, double epsilon)
{
    const uint32_t ka = a->Kind();
    const uint32_t kb = b->Kind();
    if (HoldsDouble(ka) && HoldsDouble(kb))
        return OrderDifference(a->real - b->real, epsilon);
    if (ka == KIND_INT32 && kb == KIND_NUMBER) {
        const float d = static_cast<float>(a->i32) - static_cast<float>(b->real);
        return OrderDifference(d, epsilon);
    }
    if (ka == KIND_NUMBER && kb == KIND_INT32) {
        const float d = static_cast<float>(a->real) - static_cast<float>(b->i32);
        return OrderDifference(d, epsilon);
    }
    // The rest is integer order: a bool beside an int32 as its 32-bit
    // truncation, a double beside an int64 as its 64-bit truncation.
    auto integer = [&](const ScriptValue* v, uint32_t otherKind) -> int64_t {
        switch (v->Kind()) {
        case KIND_INT32:
            return v->i32;
        case KIND_INT64:
            return v->i64;
        default:
            return otherKind == KIND_INT32 ? Trunc32(v->real) : Trunc64(v->real);
        }
    };
    return Order(integer(a, kb), integer(b, ka));
}

// Which of the two three-way functions a number meets a text for.
enum class Relation { Comparison, Order };

// A number-like value against a text, the number first or second: the text
// read as the number's kind wants, a number exactly (without the tolerance).
// Where the two do not relate, a text that reads as no number or a NaN
// difference, the comparison gives +1 whichever comes first; the order sorts
// such a text after the numbers and takes a NaN difference as the number
// being the greater, so that swapping the two negates it.
int NumberWithText(const ScriptValue* number, const char* text, bool numberFirst, Relation relation, bool report)
{
    if (text == nullptr)
        text = "";
    bool failed = false;
    bool unrelated = false;
    int result;  // from the number's side
    switch (number->Kind()) {
    case KIND_NUMBER: {
        const double d = number->real - ParseReal(text, report, &failed);
        unrelated = std::isnan(d);
        result = d == 0 ? 0 : d < 0 ? -1 : 1;
        break;
    }
    case KIND_INT32:
        result = Order(number->i32, Low32(ParseInt64(text, report, &failed)));
        break;
    case KIND_INT64:
        result = Order(number->i64, ParseInt64(text, report, &failed));
        break;
    default: {  // bool
        const bool truth = ParseBool(text, report, &failed);
        result = Order(Trunc64(number->real), truth ? 1 : 0);
        break;
    }
    }
    if (relation == Relation::Comparison && (failed || unrelated))
        return 1;
    if (failed)
        result = -1;
    return numberFirst ? result : -result;
}

// Two strings: their bytes, unsigned; a missing text equals only a missing
// or empty one and is +1 against any other, whichever comes first.
int CompareStringTexts(const ScriptValue* a, const ScriptValue* b)
{
    const char* x = StringValueText(a);
    const char* y = StringValueText(b);
    if (x == nullptr || y == nullptr) {
        const char* present = x != nullptr ? x : y;
        return present == nullptr || present[0] == '\0' ? 0 : 1;
    }
    const int c = strcmp(x, y);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

int CompareValues(const ScriptValue* a, const ScriptValue* b, double epsilon, bool report)
{
    const uint32_t ka = a->Kind();
    const uint32_t kb = b->Kind();
    if (IsNumberLike(ka) && IsNumberLike(kb))
        return CompareNumbers(a, b, epsilon);
    if (IsNumberLike(ka) && kb == KIND_STRING)
        return NumberWithText(a, StringValueText(b), true, Relation::Comparison, report);
    if (ka == KIND_STRING && IsNumberLike(kb))
        return NumberWithText(b, StringValueText(a), false, Relation::Comparison, report);
    if (ka == kb) {
        switch (ka) {
        case KIND_STRING:
            return CompareStringTexts(a, b);
        case KIND_PTR:
            // The lower address counts as the greater.
            return -OrderAddresses(a->ptr, b->ptr);
        case KIND_ARRAY:
            return a->arr != nullptr && a->arr == b->arr ? 0 : 1;
        case KIND_UNDEFINED:
            return 0;
        default:
            break;
        }
    }
    // Kinds it does not relate: a number first is the lesser, anything
    // else the greater.
    return ka == KIND_NUMBER ? -1 : 1;
}

int OrderValues(const ScriptValue* a, const ScriptValue* b, double epsilon)
{
    const uint32_t ka = a->Kind();
    const uint32_t kb = b->Kind();
    if (IsNumberLike(ka) && IsNumberLike(kb)) {
        // NaN is equal to itself and sorts after every other number.
        const bool nanA = HoldsDouble(ka) && std::isnan(a->real);
        const bool nanB = HoldsDouble(kb) && std::isnan(b->real);
        if (nanA || nanB)
            return nanA == nanB ? 0 : nanA ? 1 : -1;
        return CompareNumbers(a, b, epsilon);
    }
    if (IsNumberLike(ka) && kb == KIND_STRING)
        return NumberWithText(a, StringValueText(b), true, Relation::Order, false);
    if (ka == KIND_STRING && IsNumberLike(kb))
        return NumberWithText(b, StringValueText(a), false, Relation::Order, false);
    if (ka != kb) {
        const uint32_t ra = GroupRank(ka);
        const uint32_t rb = GroupRank(kb);
        if (ra != rb)
            return ra < rb ? -1 : 1;
        return ka < kb ? -1 : 1;  // kinds beyond the known ones
    }
    switch (ka) {
    case KIND_STRING: {
        const char* x = StringValueText(a);
        const char* y = StringValueText(b);
        const int c = strcmp(x != nullptr ? x : "", y != nullptr ? y : "");
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    case KIND_PTR:
        // The lower address counts as the greater.
        return -OrderAddresses(a->ptr, b->ptr);
    case KIND_ARRAY:
    case KIND_OBJECT:
    case KIND_ACCESSOR:
    case KIND_ITERATOR:
        return OrderAddresses(a->ptr, b->ptr);
    default:
        // undefined, null, unset and the kinds whose payload means nothing
        // here: all values of one such kind are equal.
        return 0;
    }
}
