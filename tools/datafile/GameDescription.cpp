// The description's additions: each appends a record (texts are not copied
// unless the caller asks Desc_Text) and returns its index.
#include "datafile/GameDescription.h"

#include <cstdarg>
#include <cstdio>
#include <new>

namespace {

// Desc_ChunkTag indexes this table by the enumerator's value, so the order must match DescChunk
// exactly. A new chunk needs its tag at the same position here.
const char* const kChunkTags[DESC_CHUNK_COUNT] = {
    "GEN8", "OPTN", "LANG", "EXTN", "SOND", "AGRP", "TPAG", "SPRT", "BGND", "PATH", "SCPT", "GLOB", "FONT",
    "TMLN", "OBJT", "ROOM", "EMBI", "TGIN", "SHDR", "CODE", "VARI", "FUNC", "STRG", "TXTR", "AUDO",
};

// The first four characters of the tag, blanks after a shorter one.
void CopyTag(char* to, const char* tag)
{
    // Reads at most four characters, so the result always fits. The four bytes written have no
    // terminator and must not be used as a C string: "AB" becomes "AB" and two blanks.
    size_t length = strnlen(tag, 4);
    memset(to, ' ', 4);
    memcpy(to, tag, length);
}

// Programs are built with placement new on a memory-manager block, so the destructor has to be run
// by hand before the block is released.
void FreeProgram(AsmProgram* program)
{
    program->~AsmProgram();
    MemFree(program);
}

}  // namespace

const char* Desc_ChunkTag(DescChunk chunk)
{
    return chunk >= 0 && chunk < DESC_CHUNK_COUNT ? kChunkTags[chunk] : "????";
}

// Returns false even when error is null, which lets callers write "return Desc_Fail(...)" whether
// or not a message is wanted.
bool Desc_Fail(DescError* error, int32_t line, const char* format, ...)
{
    if (error == nullptr)
        return false;
    error->line = line;
    int used = 0;
    if (line > 0)
        used = snprintf(error->text, sizeof error->text, "line %d: ", line);
    va_list args;
    va_start(args, format);
    vsnprintf(error->text + used, sizeof error->text - static_cast<size_t>(used), format, args);
    va_end(args);
    return false;
}

// The lists release only their own arrays, and that happens after this body. What their pointers
// refer to must therefore be freed here, while the arrays still exist.
GameDescription::~GameDescription()
{
    for (int32_t i = 0; i < programs.Count(); ++i)
        FreeProgram(programs[i]);
    for (int32_t i = 0; i < ownedTexts.Count(); ++i)
        MemFree(ownedTexts[i]);
    for (int32_t i = 0; i < ownedBlocks.Count(); ++i)
        MemFree(ownedBlocks[i]);
}

// The text needs no terminator of its own, so part of a larger buffer can be copied. A length of 0
// gives an owned empty text, not null.
const char* Desc_TextN(GameDescription* game, const char* text, size_t length)
{
    if (text == nullptr)
        return nullptr;
    auto* copy = static_cast<char*>(MEM_ALLOC(length + 1));
    memcpy(copy, text, length);
    copy[length] = '\0';
    game->ownedTexts.Push(copy);
    return copy;
}

const char* Desc_Text(GameDescription* game, const char* text)
{
    return text == nullptr ? nullptr : Desc_TextN(game, text, strlen(text));
}

// Assembles into a separate program and pushes it only after all its names have been checked,
// which is what keeps the description unchanged on failure.
bool Desc_AddCode(GameDescription* game, const char* source, DescError* error)
{
    auto* program = new (MEM_ALLOC(sizeof(AsmProgram))) AsmProgram();
    AsmError asmError;
    if (!Asm_Assemble(source, program, &asmError)) {
        FreeProgram(program);
        // The assembler's text already starts with its line.
        if (error != nullptr) {
            error->line = asmError.line;
            snprintf(error->text, sizeof error->text, "%s", asmError.text);
        }
        return false;
    }
    // The new program is not in the list yet, so its entries are compared with earlier sources and
    // cannot match themselves.
    for (int32_t i = 0; i < program->entryCount; ++i) {
        if (Desc_FindCode(game, program->entries[i].name) >= 0) {
            Desc_Fail(error, 0, "code entry '%s' is defined twice", program->entries[i].name);
            FreeProgram(program);
            return false;
        }
    }
    // From here on the description owns the program, and its destructor frees it.
    game->programs.Push(program);
    return true;
}

// Searches linearly through the programs in the order they were added. The index runs on from one
// program to the next: with 3 entries in the first, the second entry of the second program is 4.
int32_t Desc_FindCode(const GameDescription* game, const char* name)
{
    if (name == nullptr)
        return -1;
    int32_t index = 0;
    for (int32_t p = 0; p < game->programs.Count(); ++p) {
        const AsmProgram* program = game->programs[p];
        for (int32_t e = 0; e < program->entryCount; ++e, ++index) {
            if (strcmp(program->entries[e].name, name) == 0)
                return index;
        }
    }
    return -1;
}

// The result is also the code index that the first entry of the next added source will get.
int32_t Desc_CodeCount(const GameDescription* game)
{
    int32_t count = 0;
    for (int32_t p = 0; p < game->programs.Count(); ++p)
        count += game->programs[p]->entryCount;
    return count;
}

void Desc_AddBuiltinVariable(GameDescription* game, const char* name)
{
    game->builtinVariables.Push(name);
}

void Desc_AddConstant(GameDescription* game, const char* name, const char* value)
{
    game->constants.Push(DescConstant{name, value});
}

int32_t Desc_AddLanguage(GameDescription* game, const char* name)
{
    return game->languages.Push(name);
}

void Desc_AddTranslation(GameDescription* game, const char* name, const char* second, const char* const* texts,
                         int32_t textCount)
{
    // The start of the range is read before the texts are pushed. With 6 texts already stored and
    // 2 given, the entry covers texts 6 and 7.
    DescTranslation translation{name, second, game->translationTexts.Count(), textCount, 0};
    for (int32_t i = 0; i < textCount; ++i)
        game->translationTexts.Push(texts[i]);
    game->translations.Push(translation);
}

int32_t Desc_AddScript(GameDescription* game, const char* name, const char* code)
{
    return game->scripts.Push(DescScript{name, code, 0});
}

void Desc_AddGlobalInit(GameDescription* game, const char* code)
{
    game->globalInit.Push(DescGlobalInit{code, 0});
}

int32_t Desc_AddObject(GameDescription* game, const char* name)
{
    DescObject object;
    object.name = name;
    return game->objects.Push(object);
}

DescObject* Desc_GetObject(GameDescription* game, int32_t index)
{
    return game->objects.At(index);
}

// The point and its owner go into two parallel lists, so both pushes must stay together for an
// index to mean the same point in each.
void Desc_AddObjectPoint(GameDescription* game, int32_t object, float x, float y)
{
    game->objectPoints.Push(DescPoint2{x, y});
    game->objectPointOwners.Push(object);
}

// The collision object's name starts as null, so the subtype given here is the one that counts.
void Desc_AddEvent(GameDescription* game, int32_t object, int32_t type, int32_t subtype, const char* code)
{
    game->events.Push(DescEvent{object, type, subtype, nullptr, code, 0});
}

int32_t Desc_AddRoom(GameDescription* game, const char* name)
{
    DescRoom room;
    room.name = name;
    return game->rooms.Push(room);
}

// The pointer leads into the list's block, which may move when another room is added. Fetch it
// again after Desc_AddRoom.
DescRoom* Desc_GetRoom(GameDescription* game, int32_t index)
{
    return game->rooms.At(index);
}

// The id stays 0, so the instance draws one from the counter unless the caller sets it through
// Desc_GetInstance.
int32_t Desc_AddInstance(GameDescription* game, int32_t room, int32_t x, int32_t y, const char* object)
{
    DescInstance instance;
    instance.room = room;
    instance.x = x;
    instance.y = y;
    instance.object = object;
    return game->instances.Push(instance);
}

DescInstance* Desc_GetInstance(GameDescription* game, int32_t index)
{
    return game->instances.At(index);
}

int32_t Desc_AddTile(GameDescription* game, int32_t room)
{
    DescTile tile;
    tile.room = room;
    return game->tiles.Push(tile);
}

DescTile* Desc_GetTile(GameDescription* game, int32_t index)
{
    return game->tiles.At(index);
}

void Desc_AddRoomOrder(GameDescription* game, int32_t room)
{
    game->roomOrder.Push(room);
}

int32_t Desc_AddTimeline(GameDescription* game, const char* name)
{
    return game->timelines.Push(DescTimeline{name});
}

// Moments of all timelines share one list in the order they are added; nothing is sorted by time
// here.
void Desc_AddMoment(GameDescription* game, int32_t timeline, int32_t time, const char* code)
{
    game->moments.Push(DescMoment{timeline, time, code, 0});
}

int32_t Desc_AddPath(GameDescription* game, const char* name)
{
    DescPath path;
    path.name = name;
    return game->paths.Push(path);
}

DescPath* Desc_GetPath(GameDescription* game, int32_t index)
{
    return game->paths.At(index);
}

void Desc_AddPathPoint(GameDescription* game, int32_t path, float x, float y, float speed)
{
    game->pathPoints.Push(DescPathPoint{path, x, y, speed});
}

void Desc_AddRawChunk(GameDescription* game, const char* tag, const void* bytes, int32_t length, const char* before)
{
    // Zeroing leaves bytes null for an empty chunk, and the before tag blank of any value when the
    // chunk goes at the end.
    DescRawChunk chunk{};
    CopyTag(chunk.tag, tag);
    chunk.atEnd = before == nullptr;
    if (before != nullptr)
        CopyTag(chunk.before, before);
    // A negative length counts as 0. The source bytes are then not read, so they may be null.
    chunk.length = length > 0 ? length : 0;
    if (chunk.length > 0) {
        auto* copy = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(chunk.length)));
        memcpy(copy, bytes, static_cast<size_t>(chunk.length));
        // The chunk record only points at the copy; this list is what gets it freed with the
        // description.
        game->ownedBlocks.Push(copy);
        chunk.bytes = copy;
    }
    game->rawChunks.Push(chunk);
}
