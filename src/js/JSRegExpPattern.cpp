// Compiled patterns of RegExp objects.
#include "js/JSRegExpPattern.h"

#include <pcre.h>

#include "console/Console.h"
#include "js/JSObject.h"
#include "js/JSRegExp.h"

namespace {

// Wraps PCRE's compilation, search and release for RegExp objects. Compile builds the code and an
// extra record with the limits in it, AttachTo hands the result to an object under an internal
// member, and Of finds it again there for later searches. Exec folds PCRE's results into a
// positive count or no match, so callers need to test only the sign.
constexpr const char* kPatternMember = "[[Pattern]]";

const char* ErrorText(int code)
{
    switch (code) {
    case PCRE_ERROR_NULL:
        return "PCRE_ERROR_NULL error\n";
    case PCRE_ERROR_BADOPTION:
        return "PCRE_ERROR_BADOPTION error\n";
    case PCRE_ERROR_BADMAGIC:
        return "PCRE_ERROR_BADMAGIC error\n";
    case PCRE_ERROR_UNKNOWN_NODE:
        return "PCRE_ERROR_UNKNOWN_NODE error\n";
    case PCRE_ERROR_NOMEMORY:
        return "PCRE_ERROR_NOMEMORY error\n";
    // The results for a reached match or recursion limit have no case of their own and get this
    // text.
    default:
        return "unkown error\n";
    }
}

}  // namespace

JSRegExpPattern* JSRegExpPattern::Compile(const char* pattern, bool ignoreCase, bool multiline, std::string* error)
{
    int options = PCRE_JAVASCRIPT_COMPAT;
    if (ignoreCase)
        options |= PCRE_CASELESS;
    if (multiline)
        options |= PCRE_MULTILINE;
    const char* message = nullptr;
    int offset = 0;
    pcre* code = pcre_compile(pattern, options, &message, &offset, nullptr);
    if (code == nullptr) {
        error->assign(message != nullptr ? message : "");
        return nullptr;
    }
    const char* studyMessage = nullptr;
    pcre_extra* extra = pcre_study(code, 0, &studyMessage);
    if (extra == nullptr) {
        // A pattern study found nothing to speed up still carries the limits.
        extra = static_cast<pcre_extra*>(pcre_malloc(sizeof(pcre_extra)));
        if (extra == nullptr) {
            pcre_free(code);
            error->assign("out of memory");
            return nullptr;
        }
        *extra = pcre_extra{};
    }
    // The bits are added with |=, as a studied record already carries a flag for its study data.
    // PCRE heeds the two limits only when their bits are set.
    extra->flags |= PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    extra->match_limit = JS_REGEXP_MATCH_LIMIT;
    extra->match_limit_recursion = JS_REGEXP_RECURSION_LIMIT;
    return new JSRegExpPattern(code, extra);
}

const JSRegExpPattern* JSRegExpPattern::Of(NBObjectBase* regexp)
{
    const ScriptValue* held = regexp != nullptr ? regexp->FindMemberByName(kPatternMember) : nullptr;
    if (held == nullptr || held->Kind() != KIND_PTR || (held->flags & FLAG_OWNS_POINTER) == 0)
        return nullptr;
    // The cast gives null for a pointee of another type; it starts from IScriptPointee, the type
    // under which AttachTo stored the pointer.
    return dynamic_cast<const JSRegExpPattern*>(held->pointee);
}

JSRegExpPattern::~JSRegExpPattern()
{
    // pcre_free_study frees what pcre_study made; a record of our own was
    // made with pcre_malloc and goes the same way.
    pcre_free_study(m_extra);
    pcre_free(m_code);
}

void JSRegExpPattern::AttachTo(NBObjectBase* regexp)
{
    regexp->AddMemberPtr(kPatternMember, static_cast<IScriptPointee*>(this), FLAG_OWNS_POINTER);
}

int JSRegExpPattern::Exec(const char* text, int length, int start, int* vector, int size) const
{
    const int found = pcre_exec(m_code, m_extra, text, length, start, 0, vector, size);
    // 0 means a match with more groups than the vector has room for. All its pairs are in use
    // then: 30 ints give 10, 100 give 33.
    if (found == 0)
        return size / 3;
    if (found < 0 && found != PCRE_ERROR_NOMATCH) {
        DebugConsole->Output("%s", ErrorText(found));
        return PCRE_ERROR_NOMATCH;
    }
    return found;
}

int JSRegExpPattern::CaptureCount() const
{
    int count = 0;
    pcre_fullinfo(m_code, m_extra, PCRE_INFO_CAPTURECOUNT, &count);
    return count;
}
