// The regular-expression paths of the String methods match, search,
// replace and split.
#include <pcre.h>

#include <string>
#include <vector>

#include "js/JSArrayObject.h"
#include "js/JSCall.h"
#include "js/JSConvert.h"
#include "js/JSElementStore.h"
#include "js/JSException.h"
#include "js/JSObject.h"
#include "js/JSRegExp.h"
#include "js/JSRegExpPattern.h"
#include "js/JSStringObject.h"
#include "vm/GC.h"
#include "vm/JSRuntime.h"
#include "vm/Results.h"
#include "vm/ScriptString.h"
#include "vm/Variables.h"

namespace {

// Runs a regular expression over a string's text and turns the matches into an array, an index or
// a new string. match goes through JS_RegExpExec and, for a global regexp, lets lastIndex carry
// the position from one round to the next; replace keeps its own start offset and collects its
// matches before it builds any output; search and split call the compiled pattern directly and
// leave lastIndex alone. match and search build a RegExp from an argument that is none, while
// replace and split are given the object.
constexpr int kVectorSize = 100;
// Matches past the hundredth are still searched for but not recorded, so their text is copied to
// the result unchanged.
constexpr size_t kMaxReplacedMatches = 100;

struct MatchRecord {
    int start = 0;
    int end = 0;
    // Entry 0 is the whole match. A group that took no part is an empty string, and groups after
    // the last that took part have no entry.
    std::vector<std::string> substrings;
};

bool GlobalOf(NBObjectBase* regexp)
{
    ScriptValue value;
    JS_Get(regexp, &value, "global");
    const bool set = (value.Kind() == KIND_BOOL || value.Kind() == KIND_NUMBER) && value.real > 0.5;
    ReleaseValue(&value);
    return set;
}

void SetNull(ScriptValue* result)
{
    ReleaseValue(result);
    result->bits = 0;
    result->flags = 0;
    result->kind = KIND_NULL;
}

// The argument as a RegExp object (made from it when it is none): an object
// value kept alive by the caller's root, or false with the exception
// pending.
bool RegExpArgument(int argCount, ScriptValue* args, ScriptValue* regexp)
{
    if (argCount >= 1 && JS_IsRegExp(&args[0])) {
        *regexp = args[0];
        return true;
    }
    // At most one argument is passed on, so a second one is not taken for flags. The constructor
    // returns nothing, and a failure shows only in regexp not having become a RegExp object.
    JS_RegExp_Construct(regexp, nullptr, nullptr, argCount >= 1 ? 1 : 0, args);
    return JS_IsRegExp(regexp);
}

void AppendPiece(NBObjectBase* array, const std::string& text, size_t from, size_t to)
{
    NBObjectBase* store = JS_ElementStoreOf(array);
    ScriptValue piece;
    MakeStringValue(&piece, text.substr(from, to - from).c_str());
    JS_ElementStoreSet(store, static_cast<uint32_t>(store->m_slotCount), &piece);
    ReleaseValue(&piece);
}

uint32_t LengthOf(NBObjectBase* array)
{
    return static_cast<uint32_t>(JS_ElementStoreOf(array)->m_slotCount);
}

// The template with $$, $&, $`, $', $n and $nn replaced.
void ExpandTemplate(std::string* out, const std::string& pattern, const std::string& text, const MatchRecord& match)
{
    const size_t n = match.substrings.size();
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c != '$' || i + 1 >= pattern.size()) {
            out->push_back(c);
            continue;
        }
        const char next = pattern[i + 1];
        if (next == '$') {
            out->push_back('$');
            ++i;
        } else if (next == '&') {
            *out += match.substrings[0];
            ++i;
        } else if (next == '`') {
            out->append(text, 0, static_cast<size_t>(match.start));
            ++i;
        } else if (next == '\'') {
            out->append(text, static_cast<size_t>(match.end), std::string::npos);
            ++i;
        } else if (next >= '0' && next <= '9') {
            size_t group = static_cast<size_t>(next - '0');
            ++i;
            // A second digit is read only when at least ten entries exist. With 13 entries $12 is
            // group 12; with 3 entries it is group 1 followed by a literal 2. A group number
            // outside the entries adds nothing, and $0 gives the whole match.
            if (n >= 10 && i + 1 < pattern.size() && pattern[i + 1] >= '0' && pattern[i + 1] <= '9') {
                group = group * 10 + static_cast<size_t>(pattern[i + 1] - '0');
                ++i;
            }
            if (group < n)
                *out += match.substrings[group];
        } else {
            out->push_back(c);
            out->push_back(next);
            ++i;
        }
    }
}

}  // namespace

void JS_RegExpMatchText(ScriptValue* result, const std::string& text, int argCount, ScriptValue* args)
{
    ScriptValue regexpValue;
    if (!RegExpArgument(argCount, args, &regexpValue))
        return;
    NBObjectBase* regexp = regexpValue.obj;
    GC_PushRoot(regexp);
    ScriptValue input;
    MakeStringValue(&input, text.c_str());
    if (!GlobalOf(regexp)) {
        JS_RegExpExec(result, regexp, regexp, 1, &input);
    } else {
        // The loop below depends on lastIndex: exec starts there because the global flag is set,
        // so whatever an earlier search left has to be cleared first.
        JS_RegExpPutLastIndex(regexp, 0, false);
        ScriptValue madeValue;
        NBObjectBase* made = JS_NewArrayObject(&madeValue, 8);
        GC_PushRoot(made);
        int previous = 0;
        for (;;) {
            ScriptValue found;
            JS_RegExpExec(&found, regexp, regexp, 1, &input);
            if (found.Kind() != KIND_OBJECT) {
                ReleaseValue(&found);
                break;
            }
            ScriptValue lastIndex;
            JS_Get(regexp, &lastIndex, "lastIndex");
            int index = lastIndex.Kind() == KIND_NUMBER ? static_cast<int>(lastIndex.real) : 0;
            ReleaseValue(&lastIndex);
            // An end equal to the previous position means an empty match there, which the next
            // exec would find again. For x* on "ab" the ends are 0, 1 and 2; each time lastIndex
            // is moved on by one, until 3 lies past the text and exec yields null.
            if (index == previous) {
                JS_RegExpPutLastIndex(regexp, index + 1, false);
                ++index;
            }
            NBObjectBase* store = JS_ElementStoreOf(found.obj);
            // Element 0 of exec's result is the whole match; a global match drops the groups.
            JS_ElementStoreSet(JS_ElementStoreOf(made), LengthOf(made), &store->m_slots[0]);
            previous = index;
        }
        GC_PopRoot();
        if (LengthOf(made) == 0)
            SetNull(result);
        else
            Result_SetObject(result, made);
    }
    ReleaseValue(&input);
    GC_PopRoot();
}

void JS_RegExpSearchText(ScriptValue* result, const std::string& text, int argCount, ScriptValue* args)
{
    ScriptValue regexpValue;
    if (!RegExpArgument(argCount, args, &regexpValue))
        return;
    const JSRegExpPattern* pattern = JSRegExpPattern::Of(regexpValue.obj);
    // Only the start of the whole match is needed, and its pair is filled even when the groups do
    // not all fit.
    int vector[30];
    const int found =
        pattern != nullptr ? pattern->Exec(text.c_str(), static_cast<int>(text.size()), 0, vector, 30) : -1;
    Result_SetReal(result, found >= 0 ? vector[0] : -1);
}

void JS_RegExpReplaceText(ScriptValue* result, const std::string& text, NBObjectBase* regexp,
                          const ScriptValue* replaceValue)
{
    const bool global = GlobalOf(regexp);
    const bool callback = JS_IsCallable(replaceValue);
    std::string pattern;
    if (!callback) {
        ScriptValue converted;
        const int status = JS_ToString(&converted, replaceValue);
        const char* chars = StringValueText(&converted);
        pattern.assign(chars != nullptr ? chars : "");
        ReleaseValue(&converted);
        if (status == 1)
            JS_ThrowTypeError("NoMessage");
        if (status != 0)
            return;
    }
    const int length = static_cast<int>(text.size());
    std::vector<MatchRecord> matches;
    int vector[kVectorSize];
    if (global)
        JS_RegExpPutLastIndex(regexp, 0, false);
    int start = 0;
    for (;;) {
        int count = 0;
        const int end = RegExp_ExecAt(regexp, text.c_str(), length, vector, kVectorSize, start, &count);
        if (end < 0)
            break;
        if (matches.size() < kMaxReplacedMatches) {
            MatchRecord match;
            match.start = vector[0];
            match.end = vector[1];
            for (int k = 0; k < count; ++k) {
                const int from = vector[2 * k];
                match.substrings.push_back(
                    from >= 0 ? text.substr(static_cast<size_t>(from), static_cast<size_t>(vector[2 * k + 1] - from))
                              : std::string());
            }
            matches.push_back(std::move(match));
        }
        if (!global)
            break;
        // After an empty match the search moves on by one byte, so that the
        // same empty match is not found twice.
        start = vector[0] == end ? end + 1 : end;
        if (start > length)
            break;
    }
    if (matches.empty()) {
        SetStringValue(result, text.c_str());
        return;
    }
    // The result grows as it needs: no fixed area caps a replacement.
    std::string out(text, 0, static_cast<size_t>(matches[0].start));
    for (size_t m = 0; m < matches.size(); ++m) {
        const MatchRecord& match = matches[m];
        if (!callback) {
            ExpandTemplate(&out, pattern, text, match);
        } else {
            // The replacer gets the substrings, then the match's byte offset, then the whole text.
            // A match of (b) in "abc" makes four arguments: "b", "b", 1 and "abc".
            std::vector<ScriptValue> call(match.substrings.size() + 2);
            for (size_t k = 0; k < match.substrings.size(); ++k)
                MakeStringValue(&call[k], match.substrings[k].c_str());
            call[match.substrings.size()].real = match.start;
            call[match.substrings.size()].kind = KIND_NUMBER;
            MakeStringValue(&call.back(), text.c_str());
            if (!JS_StringCallReplacer(replaceValue, static_cast<int>(call.size()), call.data(), &out))
                return;
        }
        // Copies the text between this match and the next, or up to the end after the last one.
        // For "b" in "abcbd" the first gap is "c" and the last is "d".
        const size_t to = m + 1 < matches.size() ? static_cast<size_t>(matches[m + 1].start) : text.size();
        if (to > static_cast<size_t>(match.end))
            out.append(text, static_cast<size_t>(match.end), to - static_cast<size_t>(match.end));
    }
    SetStringValue(result, out.c_str());
}

void JS_RegExpSplitText(NBObjectBase* array, const std::string& text, NBObjectBase* regexp, uint32_t lim)
{
    const JSRegExpPattern* pattern = JSRegExpPattern::Of(regexp);
    if (pattern == nullptr)
        return;
    const int s = static_cast<int>(text.size());
    int vector[kVectorSize];
    // Empty text never enters the loop below: a pattern that matches it leaves the array without a
    // piece, and one that does not gives a single empty piece.
    if (s == 0) {
        if (pattern->Exec(text.c_str(), 0, 0, vector, kVectorSize) < 0)
            AppendPiece(array, text, 0, 0);
        return;
    }
    int p = 0;
    for (int i = 0; i < s;) {
        const int found = pattern->Exec(text.c_str(), s, i, vector, kVectorSize);
        ++i;
        // A search from i that finds nothing finds nothing further on either.
        if (found < 0)
            break;
        // A match that ends where the current piece starts is empty and would split off nothing.
        // With an empty pattern on "ab" the match at 0 is passed over, the one at 1 gives "a", the
        // next at 1 is passed over again, and "b" is added after the loop.
        if (vector[1] == p)
            continue;
        // A match that starts past p's piece ends it.
        AppendPiece(array, text, static_cast<size_t>(p), static_cast<size_t>(vector[0]));
        if (LengthOf(array) >= lim)
            return;
        // Groups go into the array between the pieces, and each counts towards lim. With (,) on
        // "a,b" the array becomes "a", "," and "b".
        for (int k = 1; k < found; ++k) {
            const int from = vector[2 * k];
            if (from >= 0)
                AppendPiece(array, text, static_cast<size_t>(from), static_cast<size_t>(vector[2 * k + 1]));
            else
                AppendPiece(array, text, 0, 0);
            if (LengthOf(array) >= lim)
                return;
        }
        i = vector[1];
        p = vector[1];
    }
    // The rest after the last match is a piece even when it is empty: "a," split at "," gives "a"
    // and "".
    AppendPiece(array, text, static_cast<size_t>(p), static_cast<size_t>(s));
}
