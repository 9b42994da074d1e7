// String.prototype's replace, split, match and search.
#include <cstring>
#include <string>

#include "js/JSArrayObject.h"
#include "js/JSCall.h"
#include "js/JSConvert.h"
#include "js/JSElementStore.h"
#include "js/JSException.h"
#include "js/JSObject.h"
#include "js/JSRegExp.h"
#include "js/JSStringObject.h"
#include "vm/GC.h"
#include "vm/JSRuntime.h"
#include "vm/Results.h"
#include "vm/ScriptString.h"
#include "vm/TextBuffer.h"
#include "vm/Variables.h"

namespace {

// This's text for replace, split, match and search; false with the
// exception pending.
bool ThisText(NBObjectBase* self, std::string* text)
{
    const int status = JS_StringThisText(self, text);
    // Only status 1 needs an exception raised here; with status 2 one is already pending.
    if (status == 1)
        JS_ThrowTypeError("NoMessage");
    return status == 0;
}

void JSStringReplaceAppendPiece(NBObjectBase* array, const char* text, size_t length)
{
    // The piece goes to the index equal to the current slot count, so the array grows without
    // gaps.
    NBObjectBase* store = JS_ElementStoreOf(array);
    ScriptValue piece;
    // The piece lies inside a longer text with no terminator of its own, so it is copied out by
    // length first.
    MakeStringValue(&piece, std::string(text, length).c_str());
    JS_ElementStoreSet(store, static_cast<uint32_t>(store->m_slotCount), &piece);
    ReleaseValue(&piece);
}

}  // namespace

bool JS_StringCallReplacer(const ScriptValue* function, int argCount, ScriptValue* args, std::string* out)
{
    ScriptValue returned;
    // Starting as undefined makes the release below valid even when the call stores nothing.
    SetValueUndefined(&returned);
    const int status = JS_CallValue(GlobalScopeChain, &returned, function, argCount, args);
    // The arguments are released whether or not the call succeeded, so callers must not release
    // them again.
    for (int i = 0; i < argCount; ++i)
        ReleaseValue(&args[i]);
    if (status == 0) {
        TextBuffer piece;
        piece.AppendValue(&returned);
        out->append(piece.Text() != nullptr ? piece.Text() : "");
    }
    ReleaseValue(&returned);
    return status == 0;
}

void JS_StringReplace(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    std::string text;
    if (!ThisText(self, &text))
        return;
    // This stands in for either missing argument, so the code below needs no further count checks.
    ScriptValue undefined;
    SetValueUndefined(&undefined);
    const ScriptValue* searchValue = argCount >= 1 ? &args[0] : &undefined;
    const ScriptValue* replaceValue = argCount >= 2 ? &args[1] : &undefined;
    // With a regular expression the whole work is handed over, and the replacement is passed on
    // unconverted.
    if (JS_IsRegExp(searchValue)) {
        JS_RegExpReplaceText(result, text, searchValue->obj, replaceValue);
        return;
    }
    std::string search;
    if (JS_ToTextOrRaise(searchValue, &search, "NoMessage") != 0)
        return;
    // Only the first occurrence is replaced. The search runs over bytes, so the position is a byte
    // offset, and an empty search text is found at 0.
    const size_t at = text.find(search);
    if (at == std::string::npos) {
        SetStringValue(result, text.c_str());
        return;
    }
    const std::string before = text.substr(0, at);
    const std::string after = text.substr(at + search.size());
    // The result grows as it needs: no fixed area caps a replacement.
    std::string out = before;
    if (JS_IsCallable(replaceValue)) {
        ScriptValue call[3];
        MakeStringValue(&call[0], search.c_str());
        call[1].real = static_cast<double>(at);
        call[1].kind = KIND_NUMBER;
        MakeStringValue(&call[2], text.c_str());
        // JS_StringCallReplacer appends the returned text to out and releases the three values. On
        // failure the result slot is left as it was.
        if (!JS_StringCallReplacer(replaceValue, 3, call, &out))
            return;
    } else {
        std::string pattern;
        if (JS_ToTextOrRaise(replaceValue, &pattern, "NoMessage") != 0)
            return;
        // A dollar sign and its next character are replaced as a pair: in "abc" with "b" searched,
        // the pattern "[$&$$]" gives "a[b$]c". A dollar sign at the end, or before another
        // character as in "$1", is copied as it stands, since a plain text search has no groups.
        for (size_t i = 0; i < pattern.size(); ++i) {
            const char c = pattern[i];
            const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
            if (c == '$' && next == '$') {
                out.push_back('$');
                ++i;
            } else if (c == '$' && next == '&') {
                out += search;
                ++i;
            } else if (c == '$' && next == '`') {
                out += before;
                ++i;
            } else if (c == '$' && next == '\'') {
                out += after;
                ++i;
            } else {
                out.push_back(c);
            }
        }
    }
    out += after;
    SetStringValue(result, out.c_str());
}

void JS_StringSplit(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    std::string text;
    if (!ThisText(self, &text))
        return;
    ScriptValue madeValue;
    NBObjectBase* made = JS_NewArrayObject(&madeValue, 8);
    // Each piece appended below allocates a string, so the array stays rooted until all of them
    // are in.
    GC_PushRoot(made);
    // Without a limit the largest 32-bit value is used, which in practice never stops the loop.
    uint32_t lim = 0xFFFFFFFFu;
    if (argCount >= 2 && args[1].Kind() != KIND_UNDEFINED) {
        ScriptValue converted;
        if (JS_ToUint32(&converted, &args[1]) == 0 && converted.Kind() == KIND_NUMBER)
            lim = static_cast<uint32_t>(converted.real);
        ReleaseValue(&converted);
    }
    bool done = true;
    if (argCount < 1 || args[0].Kind() == KIND_UNDEFINED) {
        JSStringReplaceAppendPiece(made, text.c_str(), text.size());
    } else if (JS_IsRegExp(&args[0])) {
        if (lim > 0)
            JS_RegExpSplitText(made, text, args[0].obj, lim);
    } else {
        std::string separator;
        done = JS_ToTextOrRaise(&args[0], &separator, "NoMessage") == 0;
        const int64_t s = static_cast<int64_t>(text.size());
        if (!done || lim == 0) {
            // nothing to add
        } else if (s == 0) {
            // The loop below would not run for an empty text, so it is handled here: an empty
            // separator matches and leaves the array empty, while any other gives one empty piece.
            if (JS_SplitMatch(text.c_str(), 0, separator.c_str()) < 0)
                JSStringReplaceAppendPiece(made, text.c_str(), 0);
        } else {
            // p is where the current piece starts and q is where a separator is tried. For "a,b"
            // and ",", the match at q = 1 ends at 2, "a" is added, both move to 2, and "b" is left
            // as the tail.
            int64_t p = 0;
            int64_t q = 0;
            bool full = false;
            while (q != s) {
                const int64_t e = JS_SplitMatch(text.c_str(), q, separator.c_str());
                // An empty separator matches at the start of a piece with its end equal to p.
                // Stepping on there keeps the loop from standing still and adding empty pieces:
                // "ab" gives "a" and "b".
                if (e < 0 || e == p) {
                    ++q;
                    continue;
                }
                JSStringReplaceAppendPiece(made, text.c_str() + p, static_cast<size_t>(q - p));
                // Once the limit is reached the loop ends, and full also keeps the tail from being
                // added.
                if (static_cast<uint32_t>(JS_ElementStoreOf(made)->m_slotCount) == lim) {
                    full = true;
                    break;
                }
                p = q = e;
            }
            // The rest after the last separator is a piece even when it is empty: "a," gives "a"
            // and an empty text.
            if (!full)
                JSStringReplaceAppendPiece(made, text.c_str() + p, static_cast<size_t>(s - p));
        }
    }
    // The root is popped on both outcomes, but the array reaches the result only if the separator
    // could be converted.
    GC_PopRoot();
    if (done)
        Result_SetObject(result, made);
}

void JS_StringMatch(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    std::string text;
    // The arguments go on unconverted; turning them into a pattern is left to the regular
    // expression routine.
    if (ThisText(self, &text))
        JS_RegExpMatchText(result, text, argCount, args);
}

void JS_StringSearch(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    std::string text;
    // As in JS_StringMatch, nothing further happens when this does not convert, and the exception
    // stays pending.
    if (ThisText(self, &text))
        JS_RegExpSearchText(result, text, argCount, args);
}
