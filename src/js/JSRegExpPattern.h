// A RegExp object's compiled pattern: PCRE's compiled form and its study
// data, owned by the object through an internal member and freed with it.
#pragma once

#include <string>

#include "vm/ObjectBase.h"
#include "vm/ScriptValue.h"

struct real_pcre;
struct pcre_extra;

class JSRegExpPattern : public IScriptPointee {
public:
    // Compiled in JavaScript-compatible mode (caseless and multi-line on
    // request), studied, with the match limits set; null with PCRE's error
    // text when the pattern does not compile.
    static JSRegExpPattern* Compile(const char* pattern, bool ignoreCase, bool multiline, std::string* error);
    // The pattern a RegExp object holds, or null.
    static const JSRegExpPattern* Of(NBObjectBase* regexp);
    ~JSRegExpPattern() override;
    JSRegExpPattern(const JSRegExpPattern&) = delete;
    JSRegExpPattern& operator=(const JSRegExpPattern&) = delete;

    // The object takes it over.
    void AttachTo(NBObjectBase* regexp);
    // One search from start: the count of substrings set (the whole match
    // and the groups up to the last that took part), or a negative PCRE
    // result. Results other than a match or no match (a limit reached
    // among them) are told on the debug console and come back as no match.
    int Exec(const char* text, int length, int start, int* vector, int size) const;
    int CaptureCount() const;

private:
    JSRegExpPattern(real_pcre* code, pcre_extra* extra) : m_code(code), m_extra(extra) {}

    real_pcre* m_code;
    pcre_extra* m_extra;
};
