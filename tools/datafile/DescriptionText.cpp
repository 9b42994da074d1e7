// The description reader: a line splitter, a tokenizer of words, quoted
// texts and key=value settings, one routine per statement, and tables that
// tie each setting's key to the field it sets.
#include "datafile/DescriptionText.h"

#include "datafile/AssetChunks.h"
#include "datafile/SoundChunks.h"
#include "datafile/SpriteChunk.h"
#include "datafile/FontAtlas.h"
#include "datafile/PixelFont.h"
#include "datafile/TextureGroupChunks.h"
#include "vm/HexDigit.h"

#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include <cstring>

namespace {

// Size of m_tokens, with the statement's own word counted in: a line may hold that word and 63
// more. Tokenize checks the limit before it stores a token. The texts array in the translation
// statement is sized by it too, so raising it here keeps both arrays in step.
constexpr int kMaxTokens = 64;
// Most characters of an offending token that a message quotes.
constexpr int kQuoteLimit = 48;

// One word, quoted text or key=value of a line. A key and an unquoted text point straight into the
// input and have no terminator, so they must be read with their lengths. A quoted text points into
// the parser's scratch list, which the next Tokenize clears; whatever the game description keeps
// has to go through Parser::Text first.
struct Token {
    const char* key;  // a setting's key (not terminated), or null for a plain word
    int32_t keyLength;
    const char* text;  // the value: the word, or a quoted text's unescaped copy
    int32_t length;
    // Kept apart from the text because it changes the meaning: a quoted word never matches a
    // statement word in Is, and Integer and Float refuse it, so width="5" is an error while
    // width=5 is a number.
    bool quoted;

    // The lengths are compared first because the key has no terminator. It also stops a prefix
    // from matching: the key x is not taken for x_y.
    bool KeyIs(const char* word) const
    {
        return key != nullptr && static_cast<size_t>(keyLength) == strlen(word) && memcmp(key, word, keyLength) == 0;
    }
    // True only for a bare word. A setting such as end=1 or a quoted "end" therefore never counts
    // as the statement word end.
    bool Is(const char* word) const
    {
        return key == nullptr && !quoted && static_cast<size_t>(length) == strlen(word) &&
               memcmp(text, word, length) == 0;
    }
};

// Each kind fixes the type Apply writes through Setting::target: V_INT int32_t, V_UINT uint32_t,
// V_U64 and V_FLAG uint64_t, V_U8 uint8_t, V_BOOL bool, V_FLOAT float, V_TEXT const char*. A new
// kind needs its own case in Apply.
enum ValueKind { V_INT, V_UINT, V_U64, V_U8, V_BOOL, V_FLOAT, V_TEXT, V_FLAG };

// One setting a statement takes: key=value stores into target.
struct Setting {
    const char* key;
    ValueKind kind;
    // Untyped, so the compiler cannot check it against kind. A pointer to a field of another width
    // would make Apply write past it or fill only part of it. Fields that do not fit a kind are
    // read into a local and assigned afterwards, as Game does with v2.
    void* target;
    uint64_t mask;  // V_FLAG: the bit of a 64-bit word set by a true value
};

bool IsBlank(char c)
{
    // The carriage return counts as blank, so lines ending in CR LF split like lines ending in LF
    // alone. The line feed is missing because Run has already cut the text there.
    return c == ' ' || c == '\t' || c == '\r';
}
bool IsKeyChar(char c)
{
    // Only these characters may form a key. A word with another character before its '=' stays a
    // plain word: a/b=c is one word and no setting, because the scan for a key stops at the slash.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Reads one description from top to bottom into a GameDescription. Run cuts the text into lines,
// Tokenize turns a line into m_tokens, and Statement or BlockStatement picks the routine by the
// first word; that routine reads its settings through Apply. The first failure ends the run, and
// records added up to then stay in the game. Routines share the token array, the open block and
// the line number, so a parser serves for one text only.
class Parser {
public:
    Parser(GameDescription* game, DescError* error) : m_game(game), m_error(error) {}
    // Needs a zero-terminated text. Returns false at the first error, with the message and its
    // line in the DescError given to the constructor.
    bool Run(const char* text);

private:
    // The kind of block that is open. The same word can mean different things by it: background
    // and sprite add assets at NONE, but fill a slot or place a sprite on a layer inside ROOM.
    enum Block { NONE, OBJECT, ROOM, TIMELINE, PATH };

    // Reports at m_line, and callers return its result directly as their own failure. The format's
    // position in the attribute is 2 because the hidden this argument counts as 1, which lets the
    // compiler check the arguments of each message.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool SettingFailed(const char* what, const char* key);
    template <typename Record>
    bool Unique(const DescList<Record>& records, const char* kind, const char* name);
    // Fills m_tokens and m_count from one line and makes the quoted texts of the line before
    // invalid.
    bool Tokenize(const char* line, const char* end);
    bool Statement();
    bool BlockStatement();

    // Values.
    bool Integer(const Token& token, int64_t* value);
    bool Int32(const Token& token, int32_t* value);
    bool Float(const Token& token, float* value);
    bool Bool(const Token& token, bool* value);
    const char* Text(const Token& token);
    bool Apply(int first, const Setting* settings, int count, const char* what);
    bool Positional(int index, const char* what, const char* name);

    bool Game();
    bool Options();
    // The cursor goes in pointing at the line after the code statement and comes out pointing
    // behind the block's end line, so that Run carries on from there.
    bool Code(const char** cursor);
    bool Object();
    bool Event();
    bool Room();
    bool Instance();
    bool Tile();
    bool Background();
    bool View();
    bool Layer();
    bool LayerSprite();
    bool Timeline();
    bool Path();
    bool Font();
    bool BackgroundAsset();
    bool EmbeddedImage();
    bool Sound();
    bool AudioGroup();
    bool TextureGroup();
    bool SpriteAsset();
    bool Empty();
    bool ResolveOrder();

    GameDescription* m_game;
    DescError* m_error;
    // Number of the line being read, counted from 1 by Run and, within a code block, by Code.
    // Errors found late set it back to the line they belong to before they call Fail.
    int32_t m_line = 0;
    Token m_tokens[kMaxTokens];
    // Entries of m_tokens that belong to the current line. Those behind it are left over from
    // earlier lines, so an index has to be checked against this count before use.
    int m_count = 0;
    DescList<char> m_scratch;  // unescaped texts of the current line

    // NONE outside a block. An object, room, timeline or path statement sets it and the word end
    // puts it back. There is one value and no stack, so blocks do not nest.
    Block m_block = NONE;
    // The line that opened the block, reported when the text runs out before its end.
    int32_t m_blockLine = 0;
    // Means something only while m_block is not NONE: end leaves the old index standing. The same
    // number indexes a different list for each kind of block.
    int32_t m_current = -1;     // index of the object, room, timeline or path being read
    bool m_statements = false;  // any statement read yet

    // A room name from an order statement, held back with its line until all rooms are known. The
    // name comes from Text and not from the token, since it is used long after its line was read.
    struct PendingOrder {
        const char* name;
        int32_t line;
    };
    DescList<PendingOrder> m_order;
};

bool Parser::Fail(const char* format, ...)
{
    // The message is composed in a local buffer before the error is touched, so an argument may
    // point into the error's present text. A message that is too long is cut at the size of that
    // text.
    char text[sizeof m_error->text];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return Desc_Fail(m_error, m_line, "%s", text);
}

// A value's error names the statement and the setting it was for.
bool Parser::SettingFailed(const char* what, const char* key)
{
    // Drops what stands before the first ": " of the message just stored and puts the statement
    // and key there instead. If the rest reads 'abc' is not a whole number, the depth of an object
    // gives: object: depth: 'abc' is not a whole number. Without a ": " the whole message is kept.
    const char* reason = strstr(m_error->text, ": ");
    char text[sizeof m_error->text];
    // The reason points into m_error->text, which Fail is about to replace, so it is copied out
    // first.
    snprintf(text, sizeof text, "%s", reason != nullptr ? reason + 2 : m_error->text);
    return Fail("%s: %s: %s", what, key, text);
}

// Names that the compiled code and the scripts look resources up by must be
// unique within their kind.
template <typename Record>
bool Parser::Unique(const DescList<Record>& records, const char* kind, const char* name)
{
    // Records without a name, such as those the empty statement adds, are passed over and may
    // occur any number of times. Callers must ask before they add their record, or the name would
    // be found to clash with itself.
    for (int32_t i = 0; i < records.Count(); ++i) {
        if (records[i].name != nullptr && strcmp(records[i].name, name) == 0)
            return Fail("%s '%s' is named twice (first on line %d)", kind, name, records[i].line);
    }
    return true;
}

// Splits a line into tokens. A quoted text's bytes are unescaped into the
// scratch list, which is sized first so that token pointers stay put.
bool Parser::Tokenize(const char* p, const char* end)
{
    m_count = 0;
    m_scratch.Clear();
    // One byte for each byte of the line and one more is enough for all its quoted texts: an
    // escape only gets shorter, and the two quotes a text loses leave room for its terminator.
    // Growing the list while tokens are read could move its storage and leave earlier tokens
    // pointing at the old place.
    for (const char* q = p; q < end; ++q)
        m_scratch.Push('\0');
    m_scratch.Push('\0');
    char* out = m_scratch.Data();
    while (p < end) {
        if (IsBlank(*p)) {
            ++p;
            continue;
        }
        // A comment starts here and takes the rest of the line. Inside quotes the semicolon is an
        // ordinary character, since the loop for quoted texts below consumes it.
        if (*p == ';')
            break;
        if (m_count == kMaxTokens)
            return Fail("more than %d words on a line", kMaxTokens);
        Token token{};
        // Tries the word as a key first. Only if key characters are followed directly by '=' is it
        // a setting; otherwise the scan goes back to the start and the same characters are read as
        // a value. For x=10 the key is x and the value 10; for room1 there is no '=' and the whole
        // word becomes the value.
        const char* start = p;
        while (p < end && IsKeyChar(*p))
            ++p;
        if (p > start && p < end && *p == '=') {
            token.key = start;
            token.keyLength = static_cast<int32_t>(p - start);
            ++p;
        } else {
            p = start;
        }
        if (p < end && *p == '"') {
            ++p;
            token.text = out;
            token.quoted = true;
            // Copies up to the closing quote and resolves escapes on the way. The end of the line
            // counts as an error, so a quoted text cannot run over several lines; a line break
            // inside one is written \n.
            for (;;) {
                if (p >= end)
                    return Fail("a text without its closing quote");
                char c = *p++;
                if (c == '"')
                    break;
                if (c == '\\') {
                    if (p >= end)
                        return Fail("a text without its closing quote");
                    char e = *p++;
                    switch (e) {
                    case 'n':
                        c = '\n';
                        break;
                    case 't':
                        c = '\t';
                        break;
                    case 'r':
                        c = '\r';
                        break;
                    case '"':
                        c = '"';
                        break;
                    case '\\':
                        c = '\\';
                        break;
                    case 'x': {
                        // Both digits are checked against the end of the line before they are
                        // read. In \x41 the digits are 4 and 1, which makes 4 * 16 + 1 = 65, the
                        // letter A.
                        int high = p < end ? HexDigit(p[0]) : -1;
                        int low = p + 1 < end ? HexDigit(p[1]) : -1;
                        if (high < 0 || low < 0)
                            return Fail("'\\x' needs two hexadecimal digits");
                        c = static_cast<char>(high * 16 + low);
                        p += 2;
                        break;
                    }
                    default:
                        // An unknown escape is refused and not copied as it stands, so a Windows
                        // path in quotes needs its backslashes doubled.
                        return Fail("unknown escape '\\%c'", e);
                    }
                }
                *out++ = c;
            }
            token.length = static_cast<int32_t>(out - token.text);
            *out++ = '\0';
            // Something must separate a quoted text from what follows: "a"b is an error and not
            // two words.
            if (p < end && !IsBlank(*p) && *p != ';')
                return Fail("a quoted text runs into '%c'", *p);
        } else {
            // An unquoted value runs to the next blank or semicolon, and quotes inside it have no
            // meaning.
            token.text = p;
            while (p < end && !IsBlank(*p) && *p != ';')
                ++p;
            token.length = static_cast<int32_t>(p - token.text);
            // name= is refused, while name="" is accepted as an empty text, because the quoted
            // branch does not ask for a length.
            if (token.key != nullptr && token.length == 0)
                return Fail("'%.*s=' without a value", token.keyLength, token.key);
        }
        m_tokens[m_count++] = token;
    }
    return true;
}

// Reads an optional sign and then decimal digits, or hexadecimal ones after 0x. A leading zero
// does not mean octal: 010 is ten. The value is returned as the 64 bits of an int64_t, so an
// unsigned value of 2^63 or more comes out negative; V_U64 casts it back and gets the number that
// was written.
bool Parser::Integer(const Token& token, int64_t* value)
{
    const char* p = token.text;
    const char* end = p + token.length;
    bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+'))
        ++p;
    int base = 10;
    // More than two characters must be left, so that 0x alone does not pass as a prefix without
    // digits. It is then read as decimal, stops at the x and fails below.
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    // The magnitude is parsed unsigned. This covers the full 64-bit range, and from_chars then
    // accepts no second minus sign behind the one already skipped.
    uint64_t magnitude = 0;
    auto result = std::from_chars(p, end, magnitude, base);
    // result.ptr must have reached the end: 12abc parses as 12 but stops at the a, and is refused
    // as a whole. from_chars reports a number beyond 64 bits through ec.
    if (token.quoted || p == end || result.ec != std::errc() || result.ptr != end)
        return Fail("'%.*s' is not a whole number", token.length < kQuoteLimit ? token.length : kQuoteLimit,
                    token.text);
    if (negative) {
        // The most negative value is -2^63, so a magnitude of exactly 2^63 still passes. Negating
        // it as an unsigned number avoids the overflow that negating it as a signed one would
        // cause.
        if (magnitude > (1ull << 63))
            return Fail("'%.*s' is too large", token.length < kQuoteLimit ? token.length : kQuoteLimit, token.text);
        *value = static_cast<int64_t>(0 - magnitude);
    } else {
        *value = static_cast<int64_t>(magnitude);
    }
    return true;
}

// A 32-bit field: anything from -2^31 to 2^32 - 1 (hexadecimal colours and
// flags fill all 32 bits).
bool Parser::Int32(const Token& token, int32_t* value)
{
    int64_t wide;
    if (!Integer(token, &wide))
        return false;
    // Both the signed and the unsigned reading of a field are let in, and the store keeps the low
    // 32 bits. 0xFFFFFFFF is 4294967295, passes the upper bound and is stored as -1, which is the
    // same bit pattern.
    if (wide < INT32_MIN || wide > static_cast<int64_t>(UINT32_MAX))
        return Fail("%.*s does not fit in 32 bits", token.length < kQuoteLimit ? token.length : kQuoteLimit,
                    token.text);
    *value = static_cast<int32_t>(static_cast<uint32_t>(wide));
    return true;
}

// from_chars does not depend on the process locale, so the decimal point is a '.' everywhere. It
// does not take a leading plus sign, which is why that is skipped by hand.
bool Parser::Float(const Token& token, float* value)
{
    const char* p = token.text;
    const char* end = p + token.length;
    if (p < end && *p == '+')
        ++p;
    // Parsed in double precision and narrowed to float only when it is stored.
    double parsed = 0.0;
    auto result = std::from_chars(p, end, parsed);
    if (token.quoted || p == end || result.ec != std::errc() || result.ptr != end)
        return Fail("'%.*s' is not a number", token.length < kQuoteLimit ? token.length : kQuoteLimit, token.text);
    *value = static_cast<float>(parsed);
    return true;
}

// Only these four spellings count, in lower case. Unlike the number readers it does not look at
// the quoted flag, so "true" in quotes works as well.
bool Parser::Bool(const Token& token, bool* value)
{
    if (token.length == 1 && (token.text[0] == '0' || token.text[0] == '1')) {
        *value = token.text[0] == '1';
        return true;
    }
    if (token.length == 4 && memcmp(token.text, "true", 4) == 0) {
        *value = true;
        return true;
    }
    if (token.length == 5 && memcmp(token.text, "false", 5) == 0) {
        *value = false;
        return true;
    }
    return Fail("'%.*s' is not 0, 1, true or false", token.length < kQuoteLimit ? token.length : kQuoteLimit,
                token.text);
}

const char* Parser::Text(const Token& token)
{
    // The way a token's text gets into the game description. The length is passed along because an
    // unquoted word is not terminated.
    return Desc_TextN(m_game, token.text, static_cast<size_t>(token.length));
}

// Applies the settings of tokens first .. end; every token must be a known
// key=value.
bool Parser::Apply(int first, const Setting* settings, int count, const char* what)
{
    // Settings are applied from left to right, straight into their targets. A key given twice
    // keeps its last value, a key left out leaves the target at the default it had, and a failure
    // leaves the settings before it in place. With a count of 0 any further word on the line is an
    // error.
    for (int t = first; t < m_count; ++t) {
        const Token& token = m_tokens[t];
        if (token.key == nullptr)
            return Fail("%s: '%.*s' is not a setting (key=value)", what,
                        token.length < kQuoteLimit ? token.length : kQuoteLimit, token.text);
        const Setting* setting = nullptr;
        // Stops at the first entry with the key, so a table should hold each key once.
        for (int s = 0; s < count && setting == nullptr; ++s) {
            if (token.KeyIs(settings[s].key))
                setting = &settings[s];
        }
        if (setting == nullptr)
            return Fail("%s: unknown setting '%.*s'", what, token.keyLength, token.key);
        switch (setting->kind) {
        case V_INT:
            if (!Int32(token, static_cast<int32_t*>(setting->target)))
                return SettingFailed(what, setting->key);
            break;
        case V_UINT: {
            // Goes through Int32 so that unsigned fields take the same range and spellings as
            // signed ones, and is then cast back: 0xFFFFFFFF becomes -1 in value and 4294967295 in
            // the field.
            int32_t value;
            if (!Int32(token, &value))
                return SettingFailed(what, setting->key);
            *static_cast<uint32_t*>(setting->target) = static_cast<uint32_t>(value);
            break;
        }
        case V_U64: {
            int64_t value;
            if (!Integer(token, &value))
                return SettingFailed(what, setting->key);
            *static_cast<uint64_t*>(setting->target) = static_cast<uint64_t>(value);
            break;
        }
        case V_U8: {
            int64_t value;
            if (!Integer(token, &value))
                return SettingFailed(what, setting->key);
            // The range is checked on the 64-bit value before it is narrowed. Otherwise 256 would
            // be stored as 0.
            if (value < 0 || value > 255)
                return Fail("%s: %s lies outside 0-255", what, setting->key);
            *static_cast<uint8_t*>(setting->target) = static_cast<uint8_t>(value);
            break;
        }
        case V_BOOL:
            if (!Bool(token, static_cast<bool*>(setting->target)))
                return SettingFailed(what, setting->key);
            break;
        case V_FLOAT:
            if (!Float(token, static_cast<float*>(setting->target)))
                return SettingFailed(what, setting->key);
            break;
        case V_TEXT:
            *static_cast<const char**>(setting->target) = Text(token);
            break;
        case V_FLAG: {
            bool on;
            if (!Bool(token, &on))
                return SettingFailed(what, setting->key);
            // A false value clears the bit and does not merely leave it, so a flag that is on by
            // default or through an earlier setting can be switched off. The other bits of the
            // word stay as they are.
            auto* word = static_cast<uint64_t*>(setting->target);
            *word = on ? (*word | setting->mask) : (*word & ~setting->mask);
            break;
        }
        }
    }
    return true;
}

// Checks that token index is a plain word (the name a statement needs).
bool Parser::Positional(int index, const char* what, const char* name)
{
    // A quoted text is accepted as well, which allows names with blanks in them. Only a missing
    // word or a key=value fails.
    if (index >= m_count || m_tokens[index].key != nullptr)
        return Fail("%s needs %s", what, name);
    return true;
}

bool Parser::Game()
{
    // The settings write into the header directly, so whatever the line does not mention keeps its
    // value. Vector and skeleton sprites look at version2Runtime when their own line is read, so a
    // v2 setting they depend on has to come earlier in the text.
    DescHeader& h = m_game->header;
    // V_BOOL writes a bool through a pointer, so the header's field is read into a local and
    // assigned back after Apply. Starting from the present value keeps it when v2 is not given.
    bool v2 = h.version2Runtime;
    const Setting settings[] = {
        {"name", V_TEXT, &h.name, 0},
        {"config", V_TEXT, &h.configName, 0},
        {"project", V_TEXT, &h.projectName, 0},
        {"version", V_U8, &h.formatVersion, 0},
        {"debug_off", V_U8, &h.debugOff, 0},
        {"last_instance", V_INT, &h.lastInstanceId, 0},
        {"last_tile", V_INT, &h.lastTileId, 0},
        {"id", V_INT, &h.gameId, 0},
        {"v2", V_BOOL, &v2, 0},
        {"width", V_INT, &h.windowWidth, 0},
        {"height", V_INT, &h.windowHeight, 0},
        {"info", V_UINT, &h.infoFlags, 0},
        {"option_flags", V_U64, &h.gameOptionFlags, 0},
        {"steam", V_INT, &h.steamAppId, 0},
        {"fps", V_FLOAT, &h.framesPerSecond, 0},
    };
    if (!Apply(1, settings, sizeof settings / sizeof settings[0], "game"))
        return false;
    h.version2Runtime = v2;
    return true;
}

bool Parser::Options()
{
    // flags replaces the whole word, while the named flags change one bit of it, and both act in
    // the order written. With flags=0 fullscreen=1 the bit is set at the end; with fullscreen=1
    // flags=0 it is lost again.
    DescOptions& o = m_game->options;
    const Setting settings[] = {
        {"flags", V_U64, &o.flags, 0},
        {"colour", V_UINT, &o.windowColour, 0},
        {"depth", V_INT, &o.displayDepthCode, 0},
        {"resolution", V_INT, &o.displayResolutionCode, 0},
        {"frequency", V_INT, &o.displayFrequencyCode, 0},
        {"fullscreen", V_FLAG, &o.flags, DESC_OPTION_FULLSCREEN},
        {"new_audio", V_FLAG, &o.flags, DESC_OPTION_NEW_AUDIO},
        {"show_cursor", V_FLAG, &o.flags, DESC_OPTION_SHOW_CURSOR},
        {"change_display", V_FLAG, &o.flags, DESC_OPTION_CHANGE_DISPLAY_MODE},
        {"alt_enter", V_FLAG, &o.flags, DESC_OPTION_ALT_ENTER_FULLSCREEN},
        {"freeze", V_FLAG, &o.flags, DESC_OPTION_FREEZE_WHEN_INACTIVE},
        {"abort_on_error", V_FLAG, &o.flags, DESC_OPTION_ABORT_ON_ERROR},
        {"collision_tree", V_FLAG, &o.flags, DESC_OPTION_COLLISION_TREE},
        {"collision_compatibility", V_FLAG, &o.flags, DESC_OPTION_COLLISION_COMPATIBILITY},
    };
    return Apply(1, settings, sizeof settings / sizeof settings[0], "options");
}

// The lines up to `end` go to the assembler, behind as many empty lines as
// come before them in the file so that its line numbers are the file's.
bool Parser::Code(const char** cursor)
{
    if (m_count > 1)
        return Fail("code takes nothing after it");
    // Kept because m_line moves on with each line of the block, while a missing end or an error
    // without a line has to be reported at the code statement.
    int32_t startLine = m_line;
    const char* start = *cursor;
    const char* p = start;
    for (;;) {
        if (*p == '\0') {
            m_line = startLine;
            return Fail("code without its end");
        }
        const char* lineEnd = strchr(p, '\n');
        if (lineEnd == nullptr)
            lineEnd = p + strlen(p);
        ++m_line;
        // The line is trimmed only for the comparison with end; the source keeps its blanks. The
        // match needs the word alone on its line, so a comment behind it would make the line part
        // of the code.
        const char* a = p;
        const char* b = lineEnd;
        while (a < b && IsBlank(*a))
            ++a;
        while (b > a && IsBlank(b[-1]))
            --b;
        if (b - a == 3 && memcmp(a, "end", 3) == 0) {
            DescList<char> source;
            for (int32_t i = 0; i < startLine; ++i)
                source.Push('\n');
            // Copies from the first line of the block up to the start of the end line, which
            // itself is not passed on.
            for (const char* c = start; c < p; ++c)
                source.Push(*c);
            source.Push('\0');
            *cursor = *lineEnd == '\n' ? lineEnd + 1 : lineEnd;
            if (!Desc_AddCode(m_game, source.Data(), m_error)) {
                // The assembler's errors carry their own line; the writer's
                // duplicate-name error names the block.
                if (m_error->line == 0) {
                    char text[sizeof m_error->text];
                    snprintf(text, sizeof text, "%s", m_error->text);
                    m_line = startLine;
                    return Fail("%s", text);
                }
                return false;
            }
            return true;
        }
        p = *lineEnd == '\n' ? lineEnd + 1 : lineEnd;
    }
}

bool Parser::Object()
{
    if (!Positional(1, "object", "a name"))
        return false;
    // The name is checked before the object is added, so a clash leaves no half-made object
    // behind.
    const char* name = Text(m_tokens[1]);
    if (!Unique(m_game->objects, "object", name))
        return false;
    m_current = Desc_AddObject(m_game, name);
    // The table below holds pointers into this record, so no other object may be added until Apply
    // has returned.
    DescObject* o = Desc_GetObject(m_game, m_current);
    o->line = m_line;
    const Setting settings[] = {
        {"sprite", V_INT, &o->sprite, 0},
        {"visible", V_BOOL, &o->visible, 0},
        {"solid", V_BOOL, &o->solid, 0},
        {"depth", V_INT, &o->depth, 0},
        {"persistent", V_BOOL, &o->persistent, 0},
        {"parent", V_TEXT, &o->parent, 0},
        {"mask", V_INT, &o->mask, 0},
        {"physics", V_BOOL, &o->physics, 0},
        {"sensor", V_BOOL, &o->sensor, 0},
        {"shape", V_INT, &o->shape, 0},
        {"density", V_FLOAT, &o->density, 0},
        {"restitution", V_FLOAT, &o->restitution, 0},
        {"group", V_INT, &o->group, 0},
        {"linear_damping", V_FLOAT, &o->linearDamping, 0},
        {"angular_damping", V_FLOAT, &o->angularDamping, 0},
        {"friction", V_FLOAT, &o->friction, 0},
        {"awake", V_BOOL, &o->awake, 0},
        {"kinematic", V_BOOL, &o->kinematic, 0},
    };
    // The block is opened before the settings are read. If they fail, the run is over anyway; if
    // they succeed, the next line already goes to BlockStatement.
    m_block = OBJECT;
    m_blockLine = m_line;
    return Apply(2, settings, sizeof settings / sizeof settings[0], "object");
}

bool Parser::Event()
{
    // The position in this list is the type number stored in the event: create is 0, collision 4,
    // precreate 14. Names must therefore keep their places, and new ones can only go at the end.
    static const char* const kTypes[] = {"create",     "destroy", "alarm",   "step",    "collision",
                                         "keyboard",   "mouse",   "other",   "draw",    "keypress",
                                         "keyrelease", "trigger", "cleanup", "gesture", "precreate"};
    if (!Positional(1, "event", "a type"))
        return false;
    // Built on the side and pushed only when the whole line has been accepted. The -1 marks a type
    // that is not found yet; the subtype is 0 unless the line gives one.
    DescEvent event{m_current, -1, 0, nullptr, nullptr, m_line};
    for (int i = 0; i < static_cast<int>(sizeof kTypes / sizeof kTypes[0]); ++i) {
        if (m_tokens[1].Is(kTypes[i]))
            event.type = i;
    }
    // No name matched. A word that starts with a digit or a minus sign is read as the type number
    // itself; everything else gets the message that lists the names.
    if (event.type < 0) {
        const Token& type = m_tokens[1];
        const bool number = type.length > 0 && (type.text[0] == '-' || (type.text[0] >= '0' && type.text[0] <= '9'));
        if (!number || type.quoted)
            return Fail("event: unknown type '%.*s' (create, destroy, alarm, step, collision, keyboard, mouse, other, "
                        "draw, keypress, keyrelease, trigger, cleanup, gesture, precreate or a number)",
                        type.length < kQuoteLimit ? type.length : kQuoteLimit, type.text);
        if (!Int32(type, &event.type))
            return false;
    }
    int next = 2;
    // The subtype is optional: a second plain word is taken as one, a key=value already belongs to
    // the settings. next moves on only if there was one, so Apply starts at the right token either
    // way.
    if (next < m_count && m_tokens[next].key == nullptr) {
        const Token& subtype = m_tokens[next++];
        bool number =
            subtype.length > 0 && (subtype.text[0] == '-' || (subtype.text[0] >= '0' && subtype.text[0] <= '9'));
        // For a collision, a bare word that does not look like a number is the other object's name
        // and is stored as text, so that object need not be declared yet. In event collision wall
        // the name is wall; in event collision 3 the subtype is 3.
        if (event.type == DESC_EVENT_COLLISION && !number && !subtype.quoted)
            event.collisionObject = Text(subtype);
        else if (!Int32(subtype, &event.subtype))
            return false;
    }
    const Setting settings[] = {{"code", V_TEXT, &event.code, 0}};
    if (!Apply(next, settings, 1, "event"))
        return false;
    if (event.code == nullptr)
        return Fail("event needs code=ENTRY");
    m_game->events.Push(event);
    return true;
}

bool Parser::Room()
{
    if (!Positional(1, "room", "a name"))
        return false;
    const char* name = Text(m_tokens[1]);
    // Room names must be unique because ResolveOrder later finds rooms by name and takes the first
    // match.
    if (!Unique(m_game->rooms, "room", name))
        return false;
    m_current = Desc_AddRoom(m_game, name);
    DescRoom* r = Desc_GetRoom(m_game, m_current);
    r->line = m_line;
    const Setting settings[] = {
        {"caption", V_TEXT, &r->caption, 0},
        {"width", V_INT, &r->width, 0},
        {"height", V_INT, &r->height, 0},
        {"speed", V_INT, &r->speed, 0},
        {"persistent", V_BOOL, &r->persistent, 0},
        {"colour", V_UINT, &r->colour, 0},
        {"show_colour", V_BOOL, &r->showColour, 0},
        {"code", V_TEXT, &r->creationCode, 0},
        {"views", V_BOOL, &r->viewsEnabled, 0},
        {"clear_window", V_BOOL, &r->clearWithWindowColour, 0},
        {"clear_display", V_BOOL, &r->clearDisplayBuffer, 0},
        {"physics", V_BOOL, &r->physics, 0},
        {"gravity_x", V_FLOAT, &r->gravityX, 0},
        {"gravity_y", V_FLOAT, &r->gravityY, 0},
        {"pixels_to_metres", V_FLOAT, &r->pixelsToMetres, 0},
    };
    m_block = ROOM;
    m_blockLine = m_line;
    if (!Apply(2, settings, sizeof settings / sizeof settings[0], "room"))
        return false;
    // Checked after Apply, since Int32 accepts negative numbers for each V_INT setting. Zero is
    // allowed.
    if (r->width < 0 || r->height < 0)
        return Fail("room: a size of %d x %d; width and height are 0 or more", r->width, r->height);
    return true;
}

bool Parser::Instance()
{
    if (!Positional(1, "instance", "an object name"))
        return false;
    // The instance goes to the room in m_current and starts at 0, 0; x and y from the line replace
    // that. The object is kept by name and not looked up here, so it may come later in the text.
    int32_t index = Desc_AddInstance(m_game, m_current, 0, 0, Text(m_tokens[1]));
    DescInstance* i = Desc_GetInstance(m_game, index);
    i->line = m_line;
    const Setting settings[] = {
        {"x", V_INT, &i->x, 0},
        {"y", V_INT, &i->y, 0},
        {"id", V_INT, &i->id, 0},
        {"code", V_TEXT, &i->creationCode, 0},
        {"pre_code", V_TEXT, &i->preCreationCode, 0},
        {"scale_x", V_FLOAT, &i->scaleX, 0},
        {"scale_y", V_FLOAT, &i->scaleY, 0},
        {"image_speed", V_FLOAT, &i->imageSpeed, 0},
        {"image_index", V_INT, &i->imageIndex, 0},
        {"colour", V_UINT, &i->colour, 0},
        {"angle", V_FLOAT, &i->angle, 0},
        {"layer", V_TEXT, &i->layer, 0},
    };
    return Apply(2, settings, sizeof settings / sizeof settings[0], "instance");
}

bool Parser::Tile()
{
    // A tile has no positional word, so its settings start at token 1 and not at 2.
    DescTile* t = Desc_GetTile(m_game, Desc_AddTile(m_game, m_current));
    const Setting settings[] = {
        {"x", V_INT, &t->x, 0},
        {"y", V_INT, &t->y, 0},
        {"background", V_INT, &t->background, 0},
        {"left", V_INT, &t->left, 0},
        {"top", V_INT, &t->top, 0},
        {"width", V_INT, &t->width, 0},
        {"height", V_INT, &t->height, 0},
        {"depth", V_INT, &t->depth, 0},
        {"id", V_INT, &t->id, 0},
        {"scale_x", V_FLOAT, &t->scaleX, 0},
        {"scale_y", V_FLOAT, &t->scaleY, 0},
        {"colour", V_UINT, &t->colour, 0},
        {"layer", V_TEXT, &t->layer, 0},
    };
    return Apply(1, settings, sizeof settings / sizeof settings[0], "tile");
}

bool Parser::Background()
{
    int32_t slot;
    // Int32 runs only if Positional has found a word, which keeps it off a token left over from an
    // earlier line.
    if (!Positional(1, "background", "a slot 0-7") || !Int32(m_tokens[1], &slot))
        return false;
    if (slot < 0 || slot >= DESC_ROOM_SLOTS)
        return Fail("background slot %d lies outside 0-7", slot);
    // The slot already exists as part of the room, so nothing is added. Naming the same slot again
    // changes the settings given and keeps the others.
    DescRoomBackground* b = &Desc_GetRoom(m_game, m_current)->backgrounds[slot];
    const Setting settings[] = {
        {"visible", V_BOOL, &b->visible, 0},
        {"foreground", V_BOOL, &b->foreground, 0},
        {"index", V_INT, &b->index, 0},
        {"x", V_INT, &b->x, 0},
        {"y", V_INT, &b->y, 0},
        {"tile_x", V_BOOL, &b->tileX, 0},
        {"tile_y", V_BOOL, &b->tileY, 0},
        {"speed_x", V_INT, &b->speedX, 0},
        {"speed_y", V_INT, &b->speedY, 0},
        {"stretch", V_BOOL, &b->stretch, 0},
    };
    return Apply(2, settings, sizeof settings / sizeof settings[0], "background");
}

bool Parser::View()
{
    int32_t slot;
    if (!Positional(1, "view", "a slot 0-7") || !Int32(m_tokens[1], &slot))
        return false;
    if (slot < 0 || slot >= DESC_ROOM_SLOTS)
        return Fail("view slot %d lies outside 0-7", slot);
    // The view's slot is changed in place like a background's. The instance to follow is stored as
    // text and not resolved here.
    DescRoomView* v = &Desc_GetRoom(m_game, m_current)->views[slot];
    const Setting settings[] = {
        {"visible", V_BOOL, &v->visible, 0},
        {"x", V_INT, &v->viewX, 0},
        {"y", V_INT, &v->viewY, 0},
        {"width", V_INT, &v->viewWidth, 0},
        {"height", V_INT, &v->viewHeight, 0},
        {"port_x", V_INT, &v->portX, 0},
        {"port_y", V_INT, &v->portY, 0},
        {"port_width", V_INT, &v->portWidth, 0},
        {"port_height", V_INT, &v->portHeight, 0},
        {"border_x", V_INT, &v->borderX, 0},
        {"border_y", V_INT, &v->borderY, 0},
        {"speed_x", V_INT, &v->speedX, 0},
        {"speed_y", V_INT, &v->speedY, 0},
        {"follow", V_TEXT, &v->followName, 0},
    };
    return Apply(2, settings, sizeof settings / sizeof settings[0], "view");
}

bool Parser::Layer()
{
    if (!Positional(1, "layer", "a name"))
        return false;
    const int32_t index = Desc_AddLayer(m_game, m_current, Text(m_tokens[1]));
    DescLayer* l = Desc_GetLayer(m_game, index);
    l->line = m_line;
    // type, cells, width and height go into locals because they need checking or converting before
    // the layer can take them. The other settings are written into the layer at once.
    const char* type = nullptr;
    const char* cells = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    const Setting settings[] = {
        {"id", V_INT, &l->id, 0},
        {"type", V_TEXT, &type, 0},
        {"depth", V_INT, &l->depth, 0},
        {"x", V_FLOAT, &l->x, 0},
        {"y", V_FLOAT, &l->y, 0},
        {"hspeed", V_FLOAT, &l->hspeed, 0},
        {"vspeed", V_FLOAT, &l->vspeed, 0},
        {"visible", V_BOOL, &l->visible, 0},
        {"background_visible", V_BOOL, &l->backgroundVisible, 0},
        {"foreground", V_BOOL, &l->foreground, 0},
        {"sprite", V_INT, &l->sprite, 0},
        {"htiled", V_BOOL, &l->htiled, 0},
        {"vtiled", V_BOOL, &l->vtiled, 0},
        {"stretch", V_BOOL, &l->stretch, 0},
        {"colour", V_UINT, &l->colour, 0},
        {"image_index", V_FLOAT, &l->imageIndex, 0},
        {"image_speed", V_FLOAT, &l->imageSpeed, 0},
        {"speed_type", V_INT, &l->speedType, 0},
        {"tileset", V_INT, &l->tileset, 0},
        {"width", V_INT, &width, 0},
        {"height", V_INT, &height, 0},
        {"cells", V_TEXT, &cells, 0},
    };
    if (!Apply(2, settings, sizeof settings / sizeof settings[0], "layer"))
        return false;
    static const char* const kTypes[] = {"background", "instances", "assets", "tiles"};
    if (type != nullptr) {
        // The stored type is the place in kTypes plus 1, so background is 1 and tiles is 4. That
        // leaves 0 free to mean that nothing matched. Without a type setting the layer keeps the
        // type it was added with.
        l->type = 0;
        for (int32_t t = 0; t < 4; ++t) {
            if (strcmp(type, kTypes[t]) == 0)
                l->type = t + 1;
        }
        if (l->type == 0)
            return Fail("layer type '%s' is not background, instances, assets or tiles", type);
    }
    if (width < 0 || height < 0)
        return Fail("layer: a tilemap of %d x %d cells", width, height);
    // The cells: width x height numbers in row order, blank-separated.
    DescList<uint32_t> words;
    for (const char* p = cells != nullptr ? cells : ""; *p != '\0';) {
        if (IsBlank(*p)) {
            ++p;
            continue;
        }
        char* after = nullptr;
        // Base 0 takes decimal and 0x numbers, and reads a leading zero as octal, unlike Integer.
        // A negative number wraps to a huge unsigned one and fails the range check.
        const unsigned long long word = strtoull(p, &after, 0);
        if (after == p || word > UINT32_MAX)
            return Fail("layer: cells holds '%.16s', not a 32-bit number", p);
        words.Push(static_cast<uint32_t>(word));
        p = after;
    }
    // Multiplied in 64 bits, since two large 32-bit sizes would overflow. A layer without a
    // tilemap passes with 0 cells for 0 x 0; a size of 3 x 2 needs exactly 6 numbers.
    if (static_cast<int64_t>(words.Count()) != static_cast<int64_t>(width) * height)
        return Fail("layer: %d cells for a tilemap of %d x %d", words.Count(), width, height);
    Desc_SetLayerCells(m_game, index, width, height, words.Data());
    return true;
}

bool Parser::LayerSprite()
{
    if (!Positional(1, "sprite", "the name of its assets layer"))
        return false;
    const char* layerName = Text(m_tokens[1]);
    int32_t layer = -1;
    // Only layers of the current room are compared, as other rooms may use the same layer names.
    // The loop does not stop at a match, so among layers of one name the last one declared gets
    // the sprite.
    for (int32_t i = 0; i < m_game->layers.Count(); ++i) {
        if (m_game->layers[i].room == m_current && m_game->layers[i].name != nullptr &&
            strcmp(m_game->layers[i].name, layerName) == 0)
            layer = i;
    }
    if (layer < 0)
        return Fail("sprite: no layer named '%s' before it in the room", layerName);
    DescLayerSprite* sp = Desc_GetLayerSprite(m_game, Desc_AddLayerSprite(m_game, layer));
    const Setting settings[] = {
        {"name", V_TEXT, &sp->name, 0},
        {"index", V_INT, &sp->sprite, 0},
        {"x", V_INT, &sp->x, 0},
        {"y", V_INT, &sp->y, 0},
        {"scale_x", V_FLOAT, &sp->scaleX, 0},
        {"scale_y", V_FLOAT, &sp->scaleY, 0},
        {"colour", V_UINT, &sp->colour, 0},
        {"image_speed", V_FLOAT, &sp->imageSpeed, 0},
        {"speed_type", V_INT, &sp->speedType, 0},
        {"image_index", V_FLOAT, &sp->imageIndex, 0},
        {"angle", V_FLOAT, &sp->angle, 0},
    };
    return Apply(2, settings, sizeof settings / sizeof settings[0], "sprite");
}

bool Parser::Timeline()
{
    if (!Positional(1, "timeline", "a name"))
        return false;
    // A timeline has no settings, so a third token can only be a mistake. Its moments follow on
    // lines of their own until end.
    if (m_count > 2)
        return Fail("timeline takes only its name");
    m_current = Desc_AddTimeline(m_game, Text(m_tokens[1]));
    m_block = TIMELINE;
    m_blockLine = m_line;
    return true;
}

bool Parser::Path()
{
    if (!Positional(1, "path", "a name"))
        return false;
    m_current = Desc_AddPath(m_game, Text(m_tokens[1]));
    DescPath* p = Desc_GetPath(m_game, m_current);
    const Setting settings[] = {
        {"kind", V_INT, &p->kind, 0},
        {"closed", V_BOOL, &p->closed, 0},
        {"precision", V_INT, &p->precision, 0},
    };
    // Opens the block whose point lines Desc_AddPathPoint adds to the path in m_current.
    m_block = PATH;
    m_blockLine = m_line;
    return Apply(2, settings, sizeof settings / sizeof settings[0], "path");
}

// font NAME file=PATH size=... : the glyph sheet is rendered here; or
// strip=PATH with cell_width, cell_height and advance: a pixel font, whose
// glyphs with proportional=1 are cut to their inked columns and set
// `spacing` pixels apart (advance is then the space's).
bool Parser::Font()
{
    if (!Positional(1, "font", "a name"))
        return false;
    const char* file = nullptr;
    const char* strip = nullptr;
    // Defaults for a font line that names only its source: size 12, characters 32 to 127,
    // antialiased, unscaled.
    float size = 12.0f;
    bool bold = false, italic = false, antialias = true;
    int32_t first = 32, last = 127, charset = 0, yOffset = 0;
    PixelFontCells cells;
    float scaleX = 1.0f, scaleY = 1.0f;
    const Setting settings[] = {
        {"file", V_TEXT, &file, 0},
        {"strip", V_TEXT, &strip, 0},
        {"size", V_FLOAT, &size, 0},
        {"bold", V_BOOL, &bold, 0},
        {"italic", V_BOOL, &italic, 0},
        {"first", V_INT, &first, 0},
        {"last", V_INT, &last, 0},
        {"antialias", V_BOOL, &antialias, 0},
        {"charset", V_INT, &charset, 0},
        {"scale_x", V_FLOAT, &scaleX, 0},
        {"scale_y", V_FLOAT, &scaleY, 0},
        {"y_offset", V_INT, &yOffset, 0},
        {"cell_width", V_INT, &cells.cellWidth, 0},
        {"cell_height", V_INT, &cells.cellHeight, 0},
        {"advance", V_INT, &cells.advance, 0},
        {"proportional", V_BOOL, &cells.proportional, 0},
        {"spacing", V_INT, &cells.spacing, 0},
    };
    if (!Apply(2, settings, sizeof settings / sizeof settings[0], "font"))
        return false;
    // True when both are given or neither is, so exactly one source gets past this line.
    if ((file == nullptr) == (strip == nullptr))
        return Fail("font needs file=PATH (a font file) or strip=PATH (a pixel font)");
    if (size <= 0.0f)
        return Fail("font: size must be above 0");
    // The functions that load files report into an error of their own. Its text is then passed
    // through Fail, which puts the line of this statement to it.
    DescError failure;
    int32_t index;
    if (strip != nullptr) {
        FontAtlas atlas;
        // The strip is loaded into an atlas first and the font made from that. Antialiasing is
        // passed as false on this path, whatever the line says.
        if (!PixelFont_Load(Desc_SourcePath(m_game, strip), first, last, cells, &atlas, &failure))
            return Fail("%s", failure.text);
        index = Desc_AddFontAtlas(m_game, Text(m_tokens[1]), atlas, size, bold, italic, first, last, false, &failure);
    } else {
        index = Desc_AddFont(m_game, Text(m_tokens[1]), file, size, bold, italic, first, last, antialias, &failure);
    }
    if (index < 0)
        return Fail("%s", failure.text);
    // These fields are not parameters of either add function, so they are filled in on the record
    // once it exists.
    DescFont* font = Desc_GetFont(m_game, index);
    font->charset = charset;
    font->scaleX = scaleX;
    font->scaleY = scaleY;
    font->yOffset = yOffset;
    font->line = m_line;
    return true;
}

// background NAME file=PATH ... (outside a room: the asset).
bool Parser::BackgroundAsset()
{
    if (!Positional(1, "background", "a name"))
        return false;
    const char* file = nullptr;
    // Settings are collected here because the record is only made once the image has been read. It
    // starts out zeroed, so a setting that is left out ends up 0 or false.
    DescBackground parsed{};
    int32_t frameTime = 0;
    const Setting settings[] = {
        {"file", V_TEXT, &file, 0},
        {"transparent", V_BOOL, &parsed.transparent, 0},
        {"smooth", V_BOOL, &parsed.smooth, 0},
        {"preload", V_BOOL, &parsed.preload, 0},
        {"tile_width", V_INT, &parsed.tileWidth, 0},
        {"tile_height", V_INT, &parsed.tileHeight, 0},
        {"border_x", V_INT, &parsed.borderX, 0},
        {"border_y", V_INT, &parsed.borderY, 0},
        {"columns", V_INT, &parsed.columns, 0},
        {"frames", V_INT, &parsed.framesPerTile, 0},
        {"tiles", V_INT, &parsed.tileCount, 0},
        {"frame_time", V_INT, &frameTime, 0},
    };
    if (!Apply(2, settings, sizeof settings / sizeof settings[0], "background"))
        return false;
    if (file == nullptr)
        return Fail("background needs file=PATH");
    DescError failure;
    const int32_t index = Desc_AddBackground(m_game, Text(m_tokens[1]), file, &failure);
    if (index < 0)
        return Fail("%s", failure.text);
    DescBackground* background = Desc_GetBackground(m_game, index);
    // The assignment below replaces the whole record. The name and page entry that
    // Desc_AddBackground has set must be carried over first, or they would be lost.
    parsed.name = background->name;
    parsed.pageEntry = background->pageEntry;
    parsed.frameTime = frameTime;
    parsed.line = m_line;
    *background = parsed;
    return true;
}

// sound NAME file=PATH [kind= volume= group=]: a sound of the audio engine,
// a WAVE file (kind 0: uncompressed) or an Ogg file (kinds 1 to 100, 102,
// 103).
bool Parser::Sound()
{
    if (!Positional(1, "sound", "a name"))
        return false;
    const char* name = Text(m_tokens[1]);
    // Checked before the settings and the file are looked at, so a second sound of the same name
    // fails without reading its file.
    if (!Unique(m_game->sounds, "sound", name))
        return false;
    const char* file = nullptr;
    int32_t kind = 0;
    float volume = 1.0f;
    int32_t group = 0;
    const Setting settings[] = {
        {"file", V_TEXT, &file, 0},
        {"kind", V_INT, &kind, 0},
        {"volume", V_FLOAT, &volume, 0},
        {"group", V_INT, &group, 0},
    };
    if (!Apply(2, settings, sizeof settings / sizeof settings[0], "sound"))
        return false;
    if (file == nullptr)
        return Fail("sound needs file=PATH");
    DescError failure;
    const int32_t index = Desc_AddSound(m_game, name, file, kind, volume, group, &failure);
    if (index < 0)
        return Fail("%s", failure.text);
    // The add function is not given the line, so it is stored on the new record afterwards.
    m_game->sounds[index].line = m_line;
    return true;
}

bool Parser::EmbeddedImage()
{
    if (!Positional(1, "embedded_image", "a name"))
        return false;
    const char* background = nullptr;
    const Setting settings[] = {{"background", V_TEXT, &background, 0}};
    if (!Apply(2, settings, 1, "embedded_image"))
        return false;
    if (background == nullptr)
        return Fail("embedded_image needs background=NAME");
    // Finds the background by name and shares its page entry, so no image is read here. The
    // background has to be declared earlier in the text; of two with the same name the first one
    // is used.
    for (int32_t i = 0; i < m_game->backgrounds.Count(); ++i) {
        const DescBackground& b = m_game->backgrounds[i];
        if (b.name != nullptr && strcmp(b.name, background) == 0) {
            Desc_AddEmbeddedImage(m_game, Text(m_tokens[1]), b.pageEntry);
            return true;
        }
    }
    return Fail("embedded_image: no background named '%s' before it", background);
}

// audio_group NAME: the next audio group (the first declared is group 0,
// the data file's own).
bool Parser::AudioGroup()
{
    if (!Positional(1, "audio_group", "a name"))
        return false;
    const char* name = Text(m_tokens[1]);
    // The group's number is its place in this list, and nothing is pushed until the line has been
    // accepted in full. A group that failed halfway could otherwise shift the numbers of those
    // after it.
    for (int32_t i = 0; i < m_game->audioGroups.Count(); ++i)
        if (strcmp(m_game->audioGroups[i], name) == 0)
            return Fail("audio_group %s is declared twice", name);
    // No settings exist, so the empty table turns any further word into an error.
    if (!Apply(2, nullptr, 0, "audio_group"))
        return false;
    m_game->audioGroups.Push(name);
    return true;
}

bool Parser::TextureGroup()
{
    if (!Positional(1, "texture_group", "a name"))
        return false;
    // Indexed by the group constants, so the rows of the table may stand in any order. Apply is
    // told to expect DESC_GROUP_LISTS rows; a new list needs both a constant and a row here. A
    // list that is not given stays null and is read as empty.
    const char* texts[DESC_GROUP_LISTS] = {};
    const Setting settings[] = {
        {"textures", V_TEXT, &texts[DESC_GROUP_TEXTURES], 0},
        {"sprites", V_TEXT, &texts[DESC_GROUP_SPRITES], 0},
        {"skeleton_sprites", V_TEXT, &texts[DESC_GROUP_SKELETONS], 0},
        {"fonts", V_TEXT, &texts[DESC_GROUP_FONTS], 0},
        {"tilesets", V_TEXT, &texts[DESC_GROUP_TILESETS], 0},
    };
    if (!Apply(2, settings, DESC_GROUP_LISTS, "texture_group"))
        return false;
    // Each list: blank-separated whole numbers.
    DescList<int32_t> ids[DESC_GROUP_LISTS];
    const int32_t* lists[DESC_GROUP_LISTS];
    int32_t counts[DESC_GROUP_LISTS];
    for (int list = 0; list < DESC_GROUP_LISTS; ++list) {
        for (const char* p = texts[list] != nullptr ? texts[list] : ""; *p != '\0';) {
            if (IsBlank(*p)) {
                ++p;
                continue;
            }
            char* after = nullptr;
            // Decimal only. The list "0 3 12" gives three indices; in "3,4" the 3 is taken and the
            // comma then fails, because strtol cannot move past it.
            const long value = strtol(p, &after, 10);
            if (after == p || value < 0 || value > INT32_MAX)
                return Fail("texture_group: '%.16s' is not an index", p);
            ids[list].Push(static_cast<int32_t>(value));
            p = after;
        }
        // The pointer is taken only after the last Push to this list, since a growing list may
        // move its storage.
        lists[list] = ids[list].Data();
        counts[list] = ids[list].Count();
    }
    Desc_AddTextureGroup(m_game, Text(m_tokens[1]), lists, counts);
    return true;
}

// sprite NAME file=PATH frames=N ... (outside a room: the asset; its frames
// lie side by side in the strip).
bool Parser::SpriteAsset()
{
    if (!Positional(1, "sprite", "a name"))
        return false;
    if (!Unique(m_game->sprites, "sprite", Text(m_tokens[1])))
        return false;
    const char* file = nullptr;
    int32_t frames = 1;
    int32_t width = 0;
    int32_t height = 0;
    bool precise = false;
    bool rotatedBox = false;
    int32_t box[4] = {0, 0, 0, 0};
    // Holds the settings that go to the sprite later. Its fields begin at the defaults of
    // DescSprite, and they are copied one by one at the end so that what Desc_AddSpriteStrip has
    // worked out is kept.
    DescSprite parsed;
    const Setting settings[] = {
        {"file", V_TEXT, &file, 0},
        {"frames", V_INT, &frames, 0},
        {"width", V_INT, &width, 0},
        {"height", V_INT, &height, 0},
        {"origin_x", V_INT, &parsed.xOrigin, 0},
        {"origin_y", V_INT, &parsed.yOrigin, 0},
        {"precise", V_BOOL, &precise, 0},
        {"rotated_box", V_BOOL, &rotatedBox, 0},
        {"transparent", V_BOOL, &parsed.transparent, 0},
        {"smooth", V_BOOL, &parsed.smooth, 0},
        {"preload", V_BOOL, &parsed.preload, 0},
        {"bbox_mode", V_INT, &parsed.bboxMode, 0},
        {"bbox_left", V_INT, &box[0], 0},
        {"bbox_top", V_INT, &box[1], 0},
        {"bbox_right", V_INT, &box[2], 0},
        {"bbox_bottom", V_INT, &box[3], 0},
        {"extended", V_BOOL, &parsed.extended, 0},
        {"speed", V_FLOAT, &parsed.speed, 0},
        {"speed_type", V_INT, &parsed.speedType, 0},
    };
    if (!Apply(2, settings, sizeof settings / sizeof settings[0], "sprite"))
        return false;
    if (file == nullptr)
        return Fail("sprite needs file=PATH");
    if (precise && rotatedBox)
        return Fail("sprite: precise and rotated_box exclude each other");
    if (parsed.bboxMode < 0 || parsed.bboxMode > 2)
        return Fail("sprite: bbox_mode %d is not 0, 1 or 2", parsed.bboxMode);
    const size_t fileLength = strlen(file);
    // The file's extension chooses the kind of sprite, without regard to case. The length is
    // checked first so that a name shorter than the extension is not read before its start. Vector
    // and skeleton sprites return early and take just the name, the file and the origin from the
    // line.
    if (fileLength >= 4 && strcasecmp(file + fileLength - 4, ".nbs") == 0) {
        // A vector sprite file: its blob is the record's body as it stands.
        const char* path = Desc_SourcePath(m_game, file);
        int32_t size = 0;
        const uint8_t* blob = Desc_ReadFile(m_game, path, &size);
        if (blob == nullptr)
            return Fail("sprite: cannot open '%s'", path != nullptr ? path : file);
        if (!m_game->header.version2Runtime)
            return Fail("sprite: a vector sprite needs a version-2 game");
        Desc_AddVectorSprite(m_game, Text(m_tokens[1]), blob, size, parsed.xOrigin, parsed.yOrigin);
        return true;
    }
    DescError failure;
    if (fileLength >= 5 && strcasecmp(file + fileLength - 5, ".json") == 0) {
        if (!m_game->header.version2Runtime)
            return Fail("sprite: a skeleton sprite needs a version-2 game");
        if (Desc_AddSkeletonSprite(m_game, Text(m_tokens[1]), file, parsed.xOrigin, parsed.yOrigin, &failure) < 0)
            return Fail("%s", failure.text);
        return true;
    }
    const int32_t index = Desc_AddSpriteStrip(m_game, Text(m_tokens[1]), file, frames, width, height, parsed.xOrigin,
                                              parsed.yOrigin, precise, &failure);
    if (index < 0)
        return Fail("%s", failure.text);
    DescSprite* sprite = Desc_GetSprite(m_game, index);
    // precise is handed to Desc_AddSpriteStrip, while a rotated box is set here on the finished
    // record. The two exclude each other, so this cannot undo a precise shape.
    if (rotatedBox)
        sprite->collision = 2;
    sprite->transparent = parsed.transparent;
    sprite->smooth = parsed.smooth;
    sprite->preload = parsed.preload;
    sprite->bboxMode = parsed.bboxMode;
    // Mode 1 spans the whole image with inclusive edges: a sprite 32 wide gets left 0 and right
    // 31. Mode 2 takes the four numbers of the line, and mode 0 leaves the box as the strip
    // function set it.
    if (parsed.bboxMode == 1) {
        sprite->bboxLeft = sprite->bboxTop = 0;
        sprite->bboxRight = sprite->width - 1;
        sprite->bboxBottom = sprite->height - 1;
    } else if (parsed.bboxMode == 2) {
        sprite->bboxLeft = box[0];
        sprite->bboxTop = box[1];
        sprite->bboxRight = box[2];
        sprite->bboxBottom = box[3];
    }
    sprite->extended = parsed.extended;
    sprite->speed = parsed.speed;
    sprite->speedType = parsed.speedType;
    sprite->line = m_line;
    return true;
}

bool Parser::Empty()
{
    // Adds a record with a null name that only takes up an index, so that the records after it
    // keep their numbers. Unique and ResolveOrder pass over null names.
    if (m_count != 2 || m_tokens[1].key != nullptr)
        return Fail("empty needs one of object, room, script, timeline, path");
    const Token& kind = m_tokens[1];
    if (kind.Is("object"))
        Desc_AddObject(m_game, nullptr);
    else if (kind.Is("room"))
        Desc_AddRoom(m_game, nullptr);
    else if (kind.Is("script"))
        Desc_AddScript(m_game, nullptr, nullptr);
    else if (kind.Is("timeline"))
        Desc_AddTimeline(m_game, nullptr);
    else if (kind.Is("path"))
        Desc_AddPath(m_game, nullptr);
    else
        return Fail("empty needs one of object, room, script, timeline, path");
    return true;
}

// A statement inside an object, room, timeline or path block.
bool Parser::BlockStatement()
{
    const Token& word = m_tokens[0];
    // Tested before the kind of block, so end closes each of them the same way. This end is not
    // the one that closes a code block; Code finds that for itself.
    if (word.Is("end")) {
        if (m_count > 1)
            return Fail("end takes nothing after it");
        m_block = NONE;
        return true;
    }
    switch (m_block) {
    case OBJECT:
        if (word.Is("event"))
            return Event();
        if (word.Is("point")) {
            float x, y;
            // A wrong number of words has no message yet, while a bad number has already been
            // reported by Float. Calling Fail again in that case would replace the more exact
            // message.
            if (m_count != 3 || !Float(m_tokens[1], &x) || !Float(m_tokens[2], &y))
                return m_count != 3 ? Fail("point needs x and y") : false;
            Desc_AddObjectPoint(m_game, m_current, x, y);
            return true;
        }
        return Fail("object: unknown statement '%.*s' (event, point or end)", word.length, word.text);
    case ROOM:
        if (word.Is("instance"))
            return Instance();
        if (word.Is("tile"))
            return Tile();
        if (word.Is("background"))
            return Background();
        if (word.Is("view"))
            return View();
        if (word.Is("layer"))
            return Layer();
        if (word.Is("sprite"))
            return LayerSprite();
        return Fail("room: unknown statement '%.*s' (instance, tile, background, view, layer, sprite or end)",
                    word.length, word.text);
    case TIMELINE: {
        if (!word.Is("moment"))
            return Fail("timeline: unknown statement '%.*s' (moment or end)", word.length, word.text);
        int32_t time;
        if (!Positional(1, "moment", "a time") || !Int32(m_tokens[1], &time))
            return false;
        const char* code = nullptr;
        const Setting settings[] = {{"code", V_TEXT, &code, 0}};
        if (!Apply(2, settings, 1, "moment"))
            return false;
        if (code == nullptr)
            return Fail("moment needs code=ENTRY");
        // Moments lie in one list for the whole game and carry the index of their timeline, just
        // as events carry that of their object.
        m_game->moments.Push(DescMoment{m_current, time, code, m_line});
        return true;
    }
    case PATH: {
        if (!word.Is("point"))
            return Fail("path: unknown statement '%.*s' (point or end)", word.length, word.text);
        float x, y, speed;
        if (m_count != 4)
            return Fail("point needs x, y and speed");
        if (!Float(m_tokens[1], &x) || !Float(m_tokens[2], &y) || !Float(m_tokens[3], &speed))
            return false;
        Desc_AddPathPoint(m_game, m_current, x, y, speed);
        return true;
    }
    case NONE:
        // Not reached: Statement comes here only while a block is open. The case keeps the switch
        // complete for the compiler.
        break;
    }
    return true;
}

bool Parser::Statement()
{
    const Token& word = m_tokens[0];
    // Tested first because what follows relies on a bare word. A line such as width=5 is refused
    // here and not reported as an unknown statement.
    if (word.key != nullptr || word.quoted)
        return Fail("a line starts with a statement word");
    // An open block takes the line before the words below are looked at. That is why object inside
    // a room is an unknown statement and sprite there means one on a layer.
    if (m_block != NONE)
        return BlockStatement();
    if (word.Is("game"))
        return Game();
    if (word.Is("options"))
        return Options();
    if (word.Is("constant")) {
        if (m_count != 3 || m_tokens[1].key != nullptr || m_tokens[2].key != nullptr)
            return Fail("constant needs a name and a value");
        Desc_AddConstant(m_game, Text(m_tokens[1]), Text(m_tokens[2]));
        return true;
    }
    if (word.Is("language")) {
        if (m_count != 2 || !Positional(1, "language", "a name"))
            return Fail("language needs one name");
        Desc_AddLanguage(m_game, Text(m_tokens[1]));
        return true;
    }
    if (word.Is("translation")) {
        if (m_count < 3)
            return Fail("translation needs a name, a second text and one text per language");
        // Token t goes to place t - 1, so the name is texts[0], the second text texts[1] and the
        // languages start at texts[2]. A line for two languages has 5 tokens, and 5 - 3 = 2 is the
        // number passed on.
        const char* texts[kMaxTokens];
        for (int t = 1; t < m_count; ++t) {
            if (!Positional(t, "translation", "plain texts"))
                return false;
            texts[t - 1] = Text(m_tokens[t]);
        }
        Desc_AddTranslation(m_game, texts[0], texts[1], texts + 2, m_count - 3);
        // The translation just added is the last one in the list.
        m_game->translations[m_game->translations.Count() - 1].line = m_line;
        return true;
    }
    if (word.Is("builtin")) {
        for (int t = 1; t < m_count; ++t) {
            if (!Positional(t, "builtin", "variable names"))
                return false;
            Desc_AddBuiltinVariable(m_game, Text(m_tokens[t]));
        }
        return true;
    }
    if (word.Is("script")) {
        if (!Positional(1, "script", "a name"))
            return false;
        // Starts without code, and code= is optional here, while an event or a moment must have
        // it.
        DescScript script{Text(m_tokens[1]), nullptr, m_line};
        const Setting settings[] = {{"code", V_TEXT, &script.code, 0}};
        if (!Apply(2, settings, 1, "script"))
            return false;
        m_game->scripts.Push(script);
        return true;
    }
    if (word.Is("global_init")) {
        if (m_count != 2 || !Positional(1, "global_init", "a code entry"))
            return Fail("global_init needs one code entry");
        m_game->globalInit.Push(DescGlobalInit{Text(m_tokens[1]), m_line});
        return true;
    }
    if (word.Is("order")) {
        for (int t = 1; t < m_count; ++t) {
            if (!Positional(t, "order", "room names"))
                return false;
            // Only noted down here. ResolveOrder turns the names into indices once the whole text
            // is read, and several order lines add up in the order they are written.
            m_order.Push(PendingOrder{Text(m_tokens[t]), m_line});
        }
        return true;
    }
    if (word.Is("object"))
        return Object();
    if (word.Is("room"))
        return Room();
    if (word.Is("timeline"))
        return Timeline();
    if (word.Is("path"))
        return Path();
    if (word.Is("font"))
        return Font();
    if (word.Is("background"))
        return BackgroundAsset();
    if (word.Is("sprite"))
        return SpriteAsset();
    if (word.Is("embedded_image"))
        return EmbeddedImage();
    if (word.Is("sound"))
        return Sound();
    if (word.Is("texture_group"))
        return TextureGroup();
    if (word.Is("audio_group"))
        return AudioGroup();
    if (word.Is("empty"))
        return Empty();
    // An end inside a block is handled by BlockStatement, so one that arrives here has nothing
    // open to close.
    if (word.Is("end"))
        return Fail("end without a block to close");
    return Fail("unknown statement '%.*s'", word.length < kQuoteLimit ? word.length : kQuoteLimit, word.text);
}

// Room order names may name rooms that come later in the file.
bool Parser::ResolveOrder()
{
    // Runs after the last line, so m_line is set back to that of the order statement if a name is
    // not found. The rooms are added in the order of the names, and a name given twice is added
    // twice.
    for (int32_t i = 0; i < m_order.Count(); ++i) {
        int32_t found = -1;
        for (int32_t r = 0; r < m_game->rooms.Count() && found < 0; ++r) {
            const char* name = m_game->rooms[r].name;
            if (name != nullptr && strcmp(name, m_order[i].name) == 0)
                found = r;
        }
        if (found < 0) {
            m_line = m_order[i].line;
            return Fail("order: no room named '%s'", m_order[i].name);
        }
        Desc_AddRoomOrder(m_game, found);
    }
    return true;
}

bool Parser::Run(const char* text)
{
    const char* p = text;
    while (*p != '\0') {
        const char* end = strchr(p, '\n');
        if (end == nullptr)
            end = p + strlen(p);
        // Counted before the line is read, so the first line is 1. Blank and comment lines count
        // too, though they give no tokens.
        ++m_line;
        const char* next = *end == '\n' ? end + 1 : end;
        if (!Tokenize(p, end))
            return false;
        // Moved on before the statement runs, because Code takes p as the start of its block and
        // moves it further.
        p = next;
        if (m_count == 0)
            continue;
        m_statements = true;
        // Code is handled here and not in Statement, as it needs the cursor to take in raw lines
        // that must not be split into tokens. Inside a block the word goes to BlockStatement,
        // which does not know it.
        if (m_block == NONE && m_tokens[0].Is("code")) {
            if (!Code(&p))
                return false;
            continue;
        }
        if (!Statement())
            return false;
    }
    // The text has run out with a block still open. The line that opened it says more than the
    // last line of the text does.
    if (m_block != NONE) {
        m_line = m_blockLine;
        return Fail("block without its end");
    }
    if (!m_statements) {
        m_line = 0;
        return Fail("the description is empty: it holds no statement");
    }
    return ResolveOrder();
}

}  // namespace

// Adds to the game passed in. After a failure the game holds what was read up to that point, so
// the caller should not go on to use it as a complete description.
bool Desc_ParseText(const char* text, GameDescription* game, DescError* error)
{
    // Stands in when the caller wants no details, so the parser can write to m_error without
    // testing it.
    DescError ignored;
    if (error == nullptr)
        error = &ignored;
    *error = DescError{};
    Parser parser(game, error);
    return parser.Run(text);
}

bool Desc_ParseFile(const char* path, GameDescription* game, DescError* error)
{
    // Opened in binary so that the bytes arrive unchanged on each platform; IsBlank deals with the
    // carriage returns.
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return Desc_Fail(error, 0, "cannot open '%s'", path);
    DescList<char> text;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) {
        for (size_t i = 0; i < got; ++i)
            text.Push(buffer[i]);
    }
    // fread returns 0 both at the end of the file and on an error, so only ferror tells them
    // apart. It has to be asked before the file is closed.
    bool failed = ferror(file) != 0;
    fclose(file);
    if (failed)
        return Desc_Fail(error, 0, "cannot read '%s'", path);
    // The parser takes a zero byte for the end of the text. One in the middle would make it drop
    // the rest of the file without a word, so it is refused before the terminator is added.
    for (int32_t i = 0; i < text.Count(); ++i) {
        if (text[i] == '\0')
            return Desc_Fail(error, 0, "'%s' holds a zero byte", path);
    }
    text.Push('\0');
    // Files the description names are read from its own folder.
    const char* slash = strrchr(path, '/');
    if (slash != nullptr)
        game->sourceFolder = Desc_TextN(game, path, static_cast<size_t>(slash - path));
    return Desc_ParseText(text.Data(), game, error);
}
