// The writer: a growing byte image with patchable words, the string table
// with the positions of every reference to its texts (patched once the STRG
// chunk has placed them), one routine per chunk, and the variable and
// function records built from the assembler's reference records.
#include "datafile/DataFileWriter.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "datafile/AssetChunks.h"
#include "datafile/SoundChunks.h"
#include "datafile/ExtensionChunk.h"
#include "datafile/ShaderChunk.h"
#include "datafile/TextureGroupChunks.h"
#include "datafile/SpriteChunk.h"
#include "datafile/RoomLayerRecords.h"
#include "data/Header.h"
#include "vm/Bytecode.h"

namespace {

// Offsets in the file are 32-bit; the writer stays far below that.
constexpr int32_t kMaxFileBytes = 1 << 30;
constexpr int32_t kNoParent = -100;
// A variable operand's distance lies in bits 0-27, signed.
constexpr int32_t kMaxVariableDistance = (1 << 27) - 1;
constexpr int32_t kActionWords = 9;  // an action record; word 8 is its code index
constexpr int32_t kRoomRecordWords = 23;

// Variable scopes as the VARI records give them.
constexpr int32_t kScopeGlobal = -5;
constexpr int32_t kScopeInstance = -1;
constexpr int32_t kScopeLocal = -7;
constexpr int32_t kScopeByName = -6;
constexpr int32_t kTargetBuiltin = -6;
constexpr int32_t kTargetOuter = -12;
constexpr int32_t kTargetArgument = -13;

uint32_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

uint32_t HashText(const char* text)
{
    uint32_t hash = 2166136261u;
    for (const char* p = text; *p != '\0'; ++p)
        hash = (hash ^ static_cast<uint8_t>(*p)) * 16777619u;
    return hash;
}

bool SameTag(const char* a, const char* b)
{
    return memcmp(a, b, 4) == 0;
}

class ByteImage {
public:
    ByteImage() = default;
    ByteImage(const ByteImage&) = delete;
    ByteImage& operator=(const ByteImage&) = delete;
    ~ByteImage() { MemFree(m_bytes); }

    int32_t Size() const { return m_size; }
    bool Overflowed() const { return m_overflow; }

    void Bytes(const void* bytes, int32_t count)
    {
        if (!Grow(count))
            return;
        if (count > 0)
            memcpy(m_bytes + m_size, bytes, static_cast<size_t>(count));
        m_size += count;
    }
    void U32(uint32_t value)
    {
        uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
        Bytes(b, 4);
    }
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void F32(float value) { U32(FloatBits(value)); }
    void Bool(bool value) { U32(value ? 1u : 0u); }
    void Zeros(int32_t count)
    {
        if (!Grow(count))
            return;
        memset(m_bytes + m_size, 0, static_cast<size_t>(count));
        m_size += count;
    }
    void Pad4() { Zeros((4 - (m_size & 3)) & 3); }
    // A zero word to patch later; returns its position.
    int32_t Reserve()
    {
        int32_t at = m_size;
        U32(0);
        return at;
    }
    void Patch(int32_t at, uint32_t value)
    {
        if (m_overflow || at < 0 || at > m_size - 4)
            return;
        for (int i = 0; i < 4; ++i)
            m_bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    uint32_t Read(int32_t at) const
    {
        if (m_overflow || at < 0 || at > m_size - 4)
            return 0;
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(m_bytes[at + i]) << (8 * i);
        return value;
    }
    uint8_t* Data() { return m_bytes; }
    uint8_t* Release()
    {
        uint8_t* bytes = m_bytes;
        m_bytes = nullptr;
        m_size = m_capacity = 0;
        return bytes;
    }

private:
    bool Grow(int32_t count)
    {
        if (m_overflow)
            return false;
        if (count > kMaxFileBytes - m_size) {
            m_overflow = true;
            return false;
        }
        if (m_size + count > m_capacity) {
            int32_t capacity = m_capacity == 0 ? 4096 : m_capacity;
            while (capacity < m_size + count)
                capacity = capacity > kMaxFileBytes / 2 ? kMaxFileBytes : capacity * 2;
            void* block = MEM_REALLOC(m_bytes, static_cast<size_t>(capacity));
            if (block == nullptr)
                FatalOutOfMemory(static_cast<size_t>(capacity));
            m_bytes = static_cast<uint8_t*>(block);
            m_capacity = capacity;
        }
        return true;
    }

    uint8_t* m_bytes = nullptr;
    int32_t m_size = 0;
    int32_t m_capacity = 0;
    bool m_overflow = false;
};

struct StringUse {
    int32_t at;     // position of the reference word
    int32_t index;  // the text's index in the table
};

// A record of the variable or function chunk and its chain.
struct LinkRecord {
    const char* name;
    int32_t scope;
    int32_t id;
    int32_t occurrences;
    int32_t first;  // file offset of the first occurrence
};

struct Occurrence {
    int32_t record;
    int32_t program;
    int32_t at;  // offset of the instruction word: in its block, then in the file
};

// A name with the slot it was given; for locals, the code entry it belongs to.
struct Slot {
    const char* name;
    int32_t entry;
};

class Writer {
public:
    Writer(const GameDescription* game, DescError* error) : m_game(game), m_error(error) {}
    ~Writer()
    {
        MemFree(m_instanceIds);
        MemFree(m_tileIds);
        MemFree(m_blockOffsets);
        MemFree(m_entryLocals);
        MemFree(m_stringHash);
        MemFree(m_pageEntryOffsets);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool Run(DataFileImage* image);

private:
    bool Fail(int32_t line, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Names to indices.
    bool ResolveCode(const char* name, int32_t line, const char* owner, int32_t* index);
    int32_t FindObject(const char* name) const;
    bool ResolveObject(const char* name, int32_t line, const char* owner, int32_t* index);

    bool Check();
    void AssignIds();
    bool Written(DescChunk chunk) const { return !m_game->omit[chunk]; }

    // Strings.
    int32_t Intern(const char* text);
    void Text(const char* text);

    void BeginChunk(const char* tag);
    void EndChunk();
    void WriteRawChunksBefore(const char* tag);
    bool WriteChunk(DescChunk chunk);

    bool WriteGEN8();
    void WriteOPTN();
    bool WriteLANG();
    bool WritePATH();
    bool WriteSCPT();
    bool WriteGLOB();
    bool WriteTMLN();
    bool WriteOBJT();
    bool WriteROOM();
    bool WriteCODE();
    bool WriteVARI();
    bool WriteFUNC();
    void WriteSTRG();

    // An action list of one action running the code index.
    void ActionList(int32_t code);
    void ResourceTable(int32_t count, int32_t* tableAt);
    bool ObjectRecord(int32_t index);
    bool RoomRecord(int32_t index);
    // The layer writer's view of the output.
    class LayerOut : public IRoomLayerOut {
    public:
        explicit LayerOut(Writer* writer) : m_writer(writer) {}
        int32_t Size() const override { return m_writer->m_out.Size(); }
        void U32(uint32_t value) override { m_writer->m_out.U32(value); }
        void I32(int32_t value) override { m_writer->m_out.I32(value); }
        void F32(float value) override { m_writer->m_out.F32(value); }
        void Text(const char* text) override { m_writer->Text(text); }
        void Patch(int32_t at, uint32_t value) override { m_writer->m_out.Patch(at, value); }

    private:
        Writer* m_writer;
    };

    // The image asset chunks' view of the output.
    class AssetOut : public IAssetChunkOut {
    public:
        explicit AssetOut(Writer* writer) : m_writer(writer) {}
        int32_t Size() const override { return m_writer->m_out.Size(); }
        void U32(uint32_t value) override { m_writer->m_out.U32(value); }
        void Bytes(const void* bytes, int32_t length) override { m_writer->m_out.Bytes(bytes, length); }
        void Text(const char* text) override { m_writer->Text(text); }
        void Patch(int32_t at, uint32_t value) override { m_writer->m_out.Patch(at, value); }

    private:
        Writer* m_writer;
    };
    // Image asset chunks are written only for a description with such assets.
    bool HasContent(DescChunk chunk) const;
    bool WriteAssetChunk(DescChunk chunk);

    bool BuildReferences();
    bool PlaceReferences();
    int32_t EntryOf(int32_t program, int32_t offset) const;
    int32_t SlotOf(DescList<Slot>* slots, const char* name, int32_t entry);
    int32_t FindRecord(DescList<LinkRecord>* records, const char* name, int32_t scope, int32_t id);
    bool IsBuiltin(const char* name) const;
    bool Collected() const { return (m_game->header.infoFlags & HEADER_INFO_COLLECTION) != 0; }
    bool Link(DescList<LinkRecord>* records, DescList<Occurrence>* occurrences, bool variable);

    const GameDescription* m_game;
    DescError* m_error;
    ByteImage m_out;
    DescList<DataFileChunkInfo> m_chunks;
    int32_t m_chunkStart = -1;

    DescList<const char*> m_strings;
    DescList<StringUse> m_stringUses;
    int32_t* m_stringHash = nullptr;  // indices into m_strings; -1 empty
    int32_t m_stringSlots = 0;

    int32_t* m_instanceIds = nullptr;
    int32_t* m_tileIds = nullptr;
    int32_t m_lastInstanceId = 0;
    int32_t m_lastTileId = 0;

    int32_t* m_pageEntryOffsets = nullptr;  // file offset of each texture page entry (TPAG)
    int32_t* m_blockOffsets = nullptr;      // file offset of each program's block (-1 before CODE)
    int32_t* m_entryLocals = nullptr;       // local count of each code entry
    bool m_referencesBuilt = false;
    DescList<LinkRecord> m_variables;
    DescList<Occurrence> m_variableUses;
    DescList<LinkRecord> m_functions;
    DescList<Occurrence> m_functionUses;
    // Globals and instance variables share one numbering, so that no id names
    // both a global and another name's instance variable.
    DescList<Slot> m_userVars;
    int32_t m_globalCount = 0;    // highest global slot + 1
    int32_t m_instanceCount = 0;  // highest instance variable slot + 1
    DescList<Slot> m_locals;
};

bool Writer::Fail(int32_t line, const char* format, ...)
{
    char text[sizeof m_error->text];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return Desc_Fail(m_error, line, "%s", text);
}

bool Writer::ResolveCode(const char* name, int32_t line, const char* owner, int32_t* index)
{
    if (name == nullptr) {
        *index = -1;
        return true;
    }
    *index = Desc_FindCode(m_game, name);
    if (*index < 0)
        return Fail(line, "%s: no code entry named '%s'", owner, name);
    return true;
}

int32_t Writer::FindObject(const char* name) const
{
    for (int32_t i = 0; i < m_game->objects.Count(); ++i) {
        const char* own = m_game->objects[i].name;
        if (own != nullptr && strcmp(own, name) == 0)
            return i;
    }
    return -1;
}

bool Writer::ResolveObject(const char* name, int32_t line, const char* owner, int32_t* index)
{
    *index = FindObject(name);
    if (*index < 0)
        return Fail(line, "%s: no object named '%s'", owner, name);
    return true;
}

// What can be refused before a byte is written.
bool Writer::Check()
{
    const DescHeader& header = m_game->header;
    if (header.formatVersion < 15)
        return Fail(0, "format version %d: the writer writes versions 15 and above", header.formatVersion);
    int32_t languageCount = m_game->languages.Count();
    for (int32_t i = 0; i < m_game->translations.Count(); ++i) {
        const DescTranslation& translation = m_game->translations[i];
        if (translation.textCount != languageCount)
            return Fail(translation.line, "translation '%s' has %d texts for %d languages",
                        translation.name != nullptr ? translation.name : "", translation.textCount, languageCount);
    }
    for (int32_t i = 0; i < m_game->roomOrder.Count(); ++i) {
        int32_t room = m_game->roomOrder[i];
        if (room < 0 || room >= m_game->rooms.Count() || m_game->rooms[room].name == nullptr)
            return Fail(0, "room order: %d is not a room", room);
    }
    for (int32_t i = 0; i < m_game->rawChunks.Count(); ++i) {
        const DescRawChunk& raw = m_game->rawChunks[i];
        if (raw.atEnd)
            continue;
        bool found = false;
        for (int32_t c = 0; c < DESC_CHUNK_COUNT; ++c)
            found = found || (Written(static_cast<DescChunk>(c)) &&
                              SameTag(raw.before, Desc_ChunkTag(static_cast<DescChunk>(c))));
        if (!found)
            return Fail(0, "chunk '%.4s': no chunk '%.4s' to stand before", raw.tag, raw.before);
    }
    if (!Written(DESC_CHUNK_STRG))
        return Fail(0, "the file needs its STRG chunk for its texts");
    return true;
}

// Ids of instances and tiles without their own, in the order the rooms are
// written; the counters end at the highest id.
void Writer::AssignIds()
{
    int32_t instanceCount = m_game->instances.Count();
    int32_t tileCount = m_game->tiles.Count();
    m_instanceIds = static_cast<int32_t*>(MEM_ALLOC_CLEAR(sizeof(int32_t) * static_cast<size_t>(instanceCount + 1)));
    m_tileIds = static_cast<int32_t*>(MEM_ALLOC_CLEAR(sizeof(int32_t) * static_cast<size_t>(tileCount + 1)));
    int32_t instanceCounter = m_game->header.lastInstanceId;
    int32_t tileCounter = m_game->header.lastTileId;
    for (int32_t room = 0; room < m_game->rooms.Count(); ++room) {
        for (int32_t i = 0; i < instanceCount; ++i) {
            const DescInstance& instance = m_game->instances[i];
            if (instance.room != room)
                continue;
            if (instance.id != 0)
                m_instanceIds[i] = instance.id;
            else
                m_instanceIds[i] = ++instanceCounter;
            instanceCounter = std::max(instanceCounter, m_instanceIds[i]);
        }
        for (int32_t i = 0; i < tileCount; ++i) {
            const DescTile& tile = m_game->tiles[i];
            if (tile.room != room)
                continue;
            m_tileIds[i] = tile.id != 0 ? tile.id : ++tileCounter;
            tileCounter = std::max(tileCounter, m_tileIds[i]);
        }
    }
    m_lastInstanceId = instanceCounter;
    m_lastTileId = tileCounter;
}

int32_t Writer::Intern(const char* text)
{
    // Open addressing, grown to keep the table at most half full.
    if ((m_strings.Count() + 1) * 2 > m_stringSlots) {
        int32_t size = m_stringSlots == 0 ? 64 : m_stringSlots * 2;
        MemFree(m_stringHash);
        m_stringHash = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * static_cast<size_t>(size)));
        m_stringSlots = size;
        for (int32_t i = 0; i < size; ++i)
            m_stringHash[i] = -1;
        for (int32_t i = 0; i < m_strings.Count(); ++i) {
            int32_t slot = static_cast<int32_t>(HashText(m_strings[i]) & static_cast<uint32_t>(size - 1));
            while (m_stringHash[slot] >= 0)
                slot = (slot + 1) & (size - 1);
            m_stringHash[slot] = i;
        }
    }
    int32_t mask = m_stringSlots - 1;
    int32_t slot = static_cast<int32_t>(HashText(text) & static_cast<uint32_t>(mask));
    while (m_stringHash[slot] >= 0) {
        if (strcmp(m_strings[m_stringHash[slot]], text) == 0)
            return m_stringHash[slot];
        slot = (slot + 1) & mask;
    }
    int32_t index = m_strings.Push(text);
    m_stringHash[slot] = index;
    return index;
}

// A string reference: 0 for a null text, else patched to the text's record.
void Writer::Text(const char* text)
{
    int32_t at = m_out.Reserve();
    if (text != nullptr)
        m_stringUses.Push(StringUse{at, Intern(text)});
}

void Writer::BeginChunk(const char* tag)
{
    m_chunkStart = m_out.Size();
    m_out.Bytes(tag, 4);
    m_out.U32(0);
}

void Writer::EndChunk()
{
    m_out.Pad4();
    int32_t length = m_out.Size() - m_chunkStart - 8;
    m_out.Patch(m_chunkStart + 4, static_cast<uint32_t>(length));
    DataFileChunkInfo info{};
    memcpy(info.tag, m_out.Overflowed() ? "????" : reinterpret_cast<const char*>(m_out.Data() + m_chunkStart), 4);
    info.offset = m_chunkStart;
    info.length = length;
    m_chunks.Push(info);
}

void Writer::WriteRawChunksBefore(const char* tag)
{
    for (int32_t i = 0; i < m_game->rawChunks.Count(); ++i) {
        const DescRawChunk& raw = m_game->rawChunks[i];
        if (tag == nullptr ? !raw.atEnd : (raw.atEnd || !SameTag(raw.before, tag)))
            continue;
        BeginChunk(raw.tag);
        m_out.Bytes(raw.bytes, raw.length);
        EndChunk();
    }
}

bool Writer::Run(DataFileImage* image)
{
    if (!Check())
        return false;
    AssignIds();
    int32_t programCount = m_game->programs.Count();
    m_blockOffsets = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * static_cast<size_t>(programCount + 1)));
    for (int32_t i = 0; i < programCount; ++i)
        m_blockOffsets[i] = -1;
    int32_t codeCount = Desc_CodeCount(m_game);
    m_entryLocals = static_cast<int32_t*>(MEM_ALLOC_CLEAR(sizeof(int32_t) * static_cast<size_t>(codeCount + 1)));
    // Local slots decide the entries' local counts, which CODE writes.
    if (!BuildReferences())
        return false;

    m_out.Bytes("FORM", 4);
    m_out.U32(0);
    for (int32_t c = 0; c < DESC_CHUNK_COUNT; ++c) {
        auto chunk = static_cast<DescChunk>(c);
        if (!Written(chunk) || !HasContent(chunk))
            continue;
        WriteRawChunksBefore(Desc_ChunkTag(chunk));
        if (!WriteChunk(chunk))
            return false;
    }
    WriteRawChunksBefore(nullptr);
    if (m_out.Overflowed())
        return Fail(0, "the file would be larger than %d bytes", kMaxFileBytes);
    m_out.Patch(4, static_cast<uint32_t>(m_out.Size() - 8));

    image->size = m_out.Size();
    image->bytes = m_out.Release();
    image->chunkCount = m_chunks.Count();
    image->chunks = static_cast<DataFileChunkInfo*>(
        MEM_ALLOC(sizeof(DataFileChunkInfo) * static_cast<size_t>(m_chunks.Count() + 1)));
    for (int32_t i = 0; i < m_chunks.Count(); ++i)
        image->chunks[i] = m_chunks[i];
    return true;
}

bool Writer::HasContent(DescChunk chunk) const
{
    switch (chunk) {
    case DESC_CHUNK_TPAG:
        return m_game->pageEntries.Count() > 0;
    case DESC_CHUNK_SPRT:
        return m_game->sprites.Count() > 0;
    case DESC_CHUNK_TXTR:
        return m_game->textures.Count() > 0;
    case DESC_CHUNK_BGND:
        return m_game->backgrounds.Count() > 0;
    case DESC_CHUNK_FONT:
        return m_game->fonts.Count() > 0;
    case DESC_CHUNK_EMBI:
        return m_game->embeddedImages.Count() > 0;
    case DESC_CHUNK_TGIN:
        return m_game->textureGroups.Count() > 0;
    case DESC_CHUNK_SHDR:
        return m_game->shaders.Count() > 0;
    case DESC_CHUNK_EXTN:
        return m_game->extensionPackages.Count() > 0;
    case DESC_CHUNK_SOND:
    case DESC_CHUNK_AUDO:
        return m_game->sounds.Count() > 0;
    case DESC_CHUNK_AGRP:
        return m_game->audioGroups.Count() > 0;
    default:
        return true;
    }
}

bool Writer::WriteAssetChunk(DescChunk chunk)
{
    AssetOut out(this);
    if (m_pageEntryOffsets == nullptr) {
        const size_t count = static_cast<size_t>(m_game->pageEntries.Count()) + 1;
        m_pageEntryOffsets = static_cast<int32_t*>(MEM_ALLOC_CLEAR(sizeof(int32_t) * count));
    }
    // An entry that TPAG did not write (the chunk left out) is offset 0.
    switch (chunk) {
    case DESC_CHUNK_TPAG:
        return TPAG_Write(m_game, &out, m_pageEntryOffsets, m_error);
    case DESC_CHUNK_SPRT:
        return SPRT_Write(m_game, &out, m_pageEntryOffsets, m_error);
    case DESC_CHUNK_TXTR:
        return TXTR_Write(m_game, &out, m_error);
    case DESC_CHUNK_BGND:
        return BGND_Write(m_game, &out, m_pageEntryOffsets, m_error);
    case DESC_CHUNK_FONT:
        return FONT_Write(m_game, &out, m_pageEntryOffsets, m_error);
    case DESC_CHUNK_EMBI:
        return EMBI_Write(m_game, &out, m_pageEntryOffsets, m_error);
    case DESC_CHUNK_TGIN:
        return TGIN_Write(m_game, &out, m_error);
    case DESC_CHUNK_SHDR:
        return SHDR_Write(m_game, &out, m_error);
    case DESC_CHUNK_EXTN:
        return EXTN_Write(m_game, &out, m_error);
    case DESC_CHUNK_SOND:
        return SOND_Write(m_game, &out, m_error);
    case DESC_CHUNK_AUDO:
        return AUDO_Write(m_game, &out, m_error);
    case DESC_CHUNK_AGRP:
        return AGRP_Write(m_game, &out, m_error);
    default:
        return true;
    }
}

bool Writer::WriteChunk(DescChunk chunk)
{
    BeginChunk(Desc_ChunkTag(chunk));
    bool ok = true;
    switch (chunk) {
    case DESC_CHUNK_GEN8:
        ok = WriteGEN8();
        break;
    case DESC_CHUNK_OPTN:
        WriteOPTN();
        break;
    case DESC_CHUNK_LANG:
        ok = WriteLANG();
        break;
    case DESC_CHUNK_PATH:
        ok = WritePATH();
        break;
    case DESC_CHUNK_SCPT:
        ok = WriteSCPT();
        break;
    case DESC_CHUNK_GLOB:
        ok = WriteGLOB();
        break;
    case DESC_CHUNK_TMLN:
        ok = WriteTMLN();
        break;
    case DESC_CHUNK_OBJT:
        ok = WriteOBJT();
        break;
    case DESC_CHUNK_ROOM:
        ok = WriteROOM();
        break;
    case DESC_CHUNK_CODE:
        ok = WriteCODE() && PlaceReferences();
        break;
    case DESC_CHUNK_VARI:
        ok = WriteVARI();
        break;
    case DESC_CHUNK_FUNC:
        ok = WriteFUNC();
        break;
    case DESC_CHUNK_STRG:
        WriteSTRG();
        break;
    case DESC_CHUNK_TPAG:
    case DESC_CHUNK_SPRT:
    case DESC_CHUNK_BGND:
    case DESC_CHUNK_FONT:
    case DESC_CHUNK_EMBI:
    case DESC_CHUNK_TGIN:
    case DESC_CHUNK_SHDR:
    case DESC_CHUNK_EXTN:
    case DESC_CHUNK_SOND:
    case DESC_CHUNK_AGRP:
    case DESC_CHUNK_AUDO:
    case DESC_CHUNK_TXTR:
        ok = WriteAssetChunk(chunk);
        break;
    case DESC_CHUNK_COUNT:
        break;
    }
    if (!ok)
        return false;
    EndChunk();
    return true;
}

bool Writer::WriteGEN8()
{
    const DescHeader& header = m_game->header;
    m_out.U32(header.debugOff | (static_cast<uint32_t>(header.formatVersion) << 8));
    Text(header.name);                                               // 1
    Text(header.configName);                                         // 2
    m_out.I32(m_lastInstanceId);                                     // 3
    m_out.I32(m_lastTileId);                                         // 4
    m_out.I32(header.gameId);                                        // 5
    m_out.Zeros(4 * 4);                                              // 6-9
    Text(header.projectName);                                        // 10
    m_out.U32(header.version2Runtime ? 2u : 1u);                     // 11
    m_out.Zeros(3 * 4);                                              // 12-14
    m_out.I32(header.windowWidth);                                   // 15
    m_out.I32(header.windowHeight);                                  // 16
    m_out.U32(header.infoFlags);                                     // 17
    m_out.Zeros(10 * 4);                                             // 18-27
    m_out.U32(static_cast<uint32_t>(header.gameOptionFlags));        // 28
    m_out.U32(static_cast<uint32_t>(header.gameOptionFlags >> 32));  // 29
    m_out.I32(header.steamAppId);                                    // 30
    m_out.U32(0);                                                    // 31
    // 32: the room order; without one, every room in index order.
    if (m_game->roomOrder.Count() > 0) {
        m_out.I32(m_game->roomOrder.Count());
        for (int32_t i = 0; i < m_game->roomOrder.Count(); ++i)
            m_out.I32(m_game->roomOrder[i]);
    } else {
        int32_t count = 0;
        for (int32_t i = 0; i < m_game->rooms.Count(); ++i)
            count += m_game->rooms[i].name != nullptr ? 1 : 0;
        m_out.I32(count);
        for (int32_t i = 0; i < m_game->rooms.Count(); ++i) {
            if (m_game->rooms[i].name != nullptr)
                m_out.I32(i);
        }
    }
    if (header.version2Runtime) {
        m_out.Zeros(10 * 4);
        m_out.F32(header.framesPerSecond);
    }
    return true;
}

void Writer::WriteOPTN()
{
    const DescOptions& options = m_game->options;
    m_out.U32(0x80000000u);  // the newer layout's marker: any negative word
    m_out.U32(2);            // its layout version
    m_out.U32(static_cast<uint32_t>(options.flags));
    m_out.U32(static_cast<uint32_t>(options.flags >> 32));
    m_out.U32(0);
    m_out.U32(options.windowColour);
    m_out.I32(options.displayDepthCode);
    m_out.I32(options.displayResolutionCode);
    m_out.I32(options.displayFrequencyCode);
    m_out.Zeros(24);
    m_out.I32(m_game->constants.Count());
    for (int32_t i = 0; i < m_game->constants.Count(); ++i) {
        Text(m_game->constants[i].name);
        Text(m_game->constants[i].value);
    }
}

bool Writer::WriteLANG()
{
    m_out.U32(0);
    m_out.I32(m_game->translations.Count());
    m_out.I32(m_game->languages.Count());
    for (int32_t i = 0; i < m_game->languages.Count(); ++i)
        Text(m_game->languages[i]);
    for (int32_t i = 0; i < m_game->translations.Count(); ++i) {
        const DescTranslation& translation = m_game->translations[i];
        Text(translation.name);
        Text(translation.second);
        for (int32_t t = 0; t < translation.textCount; ++t)
            Text(m_game->translationTexts[translation.firstText + t]);
    }
    return true;
}

// {count, count record offsets}; the offsets are patched as the records are
// written (0 stays for empty slots).
void Writer::ResourceTable(int32_t count, int32_t* tableAt)
{
    m_out.I32(count);
    *tableAt = m_out.Size();
    m_out.Zeros(4 * count);
}

bool Writer::WritePATH()
{
    int32_t table;
    ResourceTable(m_game->paths.Count(), &table);
    for (int32_t i = 0; i < m_game->paths.Count(); ++i) {
        const DescPath& path = m_game->paths[i];
        if (path.name == nullptr)
            continue;
        m_out.Patch(table + 4 * i, static_cast<uint32_t>(m_out.Size()));
        int32_t pointCount = 0;
        for (int32_t p = 0; p < m_game->pathPoints.Count(); ++p)
            pointCount += m_game->pathPoints[p].path == i ? 1 : 0;
        Text(path.name);
        m_out.I32(path.kind);
        m_out.Bool(path.closed);
        m_out.I32(path.precision);
        m_out.I32(pointCount);
        for (int32_t p = 0; p < m_game->pathPoints.Count(); ++p) {
            const DescPathPoint& point = m_game->pathPoints[p];
            if (point.path != i)
                continue;
            m_out.F32(point.x);
            m_out.F32(point.y);
            m_out.F32(point.speed);
        }
    }
    for (int32_t p = 0; p < m_game->pathPoints.Count(); ++p) {
        int32_t path = m_game->pathPoints[p].path;
        if (path < 0 || path >= m_game->paths.Count() || m_game->paths[path].name == nullptr)
            return Fail(0, "path point %d: %d is not a path", p, path);
    }
    return true;
}

bool Writer::WriteSCPT()
{
    int32_t table;
    ResourceTable(m_game->scripts.Count(), &table);
    for (int32_t i = 0; i < m_game->scripts.Count(); ++i) {
        const DescScript& script = m_game->scripts[i];
        if (script.name == nullptr)
            continue;
        char owner[96];
        snprintf(owner, sizeof owner, "script '%.64s'", script.name);
        int32_t code;
        if (!ResolveCode(script.code, script.line, owner, &code))
            return false;
        m_out.Patch(table + 4 * i, static_cast<uint32_t>(m_out.Size()));
        Text(script.name);
        m_out.I32(code);
    }
    return true;
}

bool Writer::WriteGLOB()
{
    m_out.I32(m_game->globalInit.Count());
    for (int32_t i = 0; i < m_game->globalInit.Count(); ++i) {
        const DescGlobalInit& init = m_game->globalInit[i];
        int32_t code;
        if (init.code == nullptr)
            return Fail(init.line, "global initialisation: no code entry given");
        if (!ResolveCode(init.code, init.line, "global initialisation", &code))
            return false;
        m_out.I32(code);
    }
    return true;
}

// {1, offset of the action}, then the action: words 0-7 zero, word 8 the code.
void Writer::ActionList(int32_t code)
{
    m_out.U32(1);
    m_out.U32(static_cast<uint32_t>(m_out.Size() + 4));
    m_out.Zeros(8 * 4);
    m_out.I32(code);
    static_assert(kActionWords == 9);
}

bool Writer::WriteTMLN()
{
    int32_t table;
    ResourceTable(m_game->timelines.Count(), &table);
    for (int32_t m = 0; m < m_game->moments.Count(); ++m) {
        int32_t timeline = m_game->moments[m].timeline;
        if (timeline < 0 || timeline >= m_game->timelines.Count() || m_game->timelines[timeline].name == nullptr)
            return Fail(m_game->moments[m].line, "moment: %d is not a timeline", timeline);
    }
    for (int32_t i = 0; i < m_game->timelines.Count(); ++i) {
        const DescTimeline& timeline = m_game->timelines[i];
        if (timeline.name == nullptr)
            continue;
        m_out.Patch(table + 4 * i, static_cast<uint32_t>(m_out.Size()));
        Text(timeline.name);
        int32_t countAt = m_out.Reserve();
        int32_t count = 0;
        // Moments in ascending time, as the timeline keeps them.
        DescList<int32_t> order;
        for (int32_t m = 0; m < m_game->moments.Count(); ++m) {
            if (m_game->moments[m].timeline == i)
                order.Push(m);
        }
        std::stable_sort(order.Data(), order.Data() + order.Count(),
                         [this](int32_t a, int32_t b) { return m_game->moments[a].time < m_game->moments[b].time; });
        DescList<int32_t> listAt;
        for (int32_t k = 0; k < order.Count(); ++k) {
            m_out.I32(m_game->moments[order[k]].time);
            listAt.Push(m_out.Reserve());
            ++count;
        }
        m_out.Patch(countAt, static_cast<uint32_t>(count));
        char owner[96];
        snprintf(owner, sizeof owner, "timeline '%.64s'", timeline.name);
        for (int32_t k = 0; k < order.Count(); ++k) {
            const DescMoment& moment = m_game->moments[order[k]];
            int32_t code;
            if (!ResolveCode(moment.code, moment.line, owner, &code))
                return false;
            if (code < 0)
                return Fail(moment.line, "%s: moment %d has no code", owner, moment.time);
            m_out.Patch(listAt[k], static_cast<uint32_t>(m_out.Size()));
            ActionList(code);
        }
    }
    return true;
}

bool Writer::ObjectRecord(int32_t index)
{
    const DescObject& object = m_game->objects[index];
    char owner[96];
    snprintf(owner, sizeof owner, "object '%.64s'", object.name);
    int32_t parent = kNoParent;
    if (object.parent != nullptr && !ResolveObject(object.parent, object.line, owner, &parent))
        return false;
    Text(object.name);
    m_out.I32(object.sprite);
    m_out.Bool(object.visible);
    m_out.Bool(object.solid);
    m_out.I32(object.depth);
    m_out.Bool(object.persistent);
    m_out.I32(parent);
    m_out.I32(object.mask);
    m_out.Bool(object.physics);
    m_out.Bool(object.sensor);
    m_out.I32(object.shape);
    m_out.F32(object.density);
    m_out.F32(object.restitution);
    m_out.I32(object.group);
    m_out.F32(object.linearDamping);
    m_out.F32(object.angularDamping);
    int32_t pointCount = 0;
    for (int32_t p = 0; p < m_game->objectPointOwners.Count(); ++p)
        pointCount += m_game->objectPointOwners[p] == index ? 1 : 0;
    m_out.I32(pointCount);
    m_out.F32(object.friction);
    m_out.Bool(object.awake);
    m_out.Bool(object.kinematic);
    for (int32_t p = 0; p < m_game->objectPoints.Count(); ++p) {
        if (m_game->objectPointOwners[p] != index)
            continue;
        m_out.F32(m_game->objectPoints[p].x);
        m_out.F32(m_game->objectPoints[p].y);
    }

    // Events: one list per type up to the highest type the object uses.
    int32_t typeCount = 0;
    for (int32_t e = 0; e < m_game->events.Count(); ++e) {
        const DescEvent& event = m_game->events[e];
        if (event.object == index)
            typeCount = std::max(typeCount, event.type + 1);
    }
    m_out.I32(typeCount);
    int32_t typeTable = m_out.Size();
    m_out.Zeros(4 * typeCount);
    for (int32_t type = 0; type < typeCount; ++type) {
        m_out.Patch(typeTable + 4 * type, static_cast<uint32_t>(m_out.Size()));
        DescList<int32_t> list;
        for (int32_t e = 0; e < m_game->events.Count(); ++e) {
            if (m_game->events[e].object == index && m_game->events[e].type == type)
                list.Push(e);
        }
        m_out.I32(list.Count());
        int32_t listTable = m_out.Size();
        m_out.Zeros(4 * list.Count());
        for (int32_t k = 0; k < list.Count(); ++k) {
            const DescEvent& event = m_game->events[list[k]];
            int32_t subtype = event.subtype;
            if (event.collisionObject != nullptr && !ResolveObject(event.collisionObject, event.line, owner, &subtype))
                return false;
            int32_t code;
            if (!ResolveCode(event.code, event.line, owner, &code))
                return false;
            if (code < 0)
                return Fail(event.line, "%s: event %d:%d has no code", owner, event.type, subtype);
            m_out.Patch(listTable + 4 * k, static_cast<uint32_t>(m_out.Size()));
            m_out.I32(subtype);
            ActionList(code);
        }
    }
    return true;
}

bool Writer::WriteOBJT()
{
    for (int32_t e = 0; e < m_game->events.Count(); ++e) {
        const DescEvent& event = m_game->events[e];
        if (event.object < 0 || event.object >= m_game->objects.Count() ||
            m_game->objects[event.object].name == nullptr)
            return Fail(event.line, "event: %d is not an object", event.object);
        if (event.type < 0 || event.type >= DESC_EVENT_TYPE_LIMIT)
            return Fail(event.line, "event type %d lies outside 0-%d", event.type, DESC_EVENT_TYPE_LIMIT - 1);
    }
    for (int32_t p = 0; p < m_game->objectPointOwners.Count(); ++p) {
        int32_t object = m_game->objectPointOwners[p];
        if (object < 0 || object >= m_game->objects.Count() || m_game->objects[object].name == nullptr)
            return Fail(0, "shape point %d: %d is not an object", p, object);
    }
    int32_t table;
    ResourceTable(m_game->objects.Count(), &table);
    for (int32_t i = 0; i < m_game->objects.Count(); ++i) {
        if (m_game->objects[i].name == nullptr)
            continue;
        m_out.Patch(table + 4 * i, static_cast<uint32_t>(m_out.Size()));
        if (!ObjectRecord(i))
            return false;
    }
    return true;
}

bool Writer::RoomRecord(int32_t index)
{
    const DescRoom& room = m_game->rooms[index];
    char owner[96];
    snprintf(owner, sizeof owner, "room '%.64s'", room.name);
    int32_t creationCode;
    if (!ResolveCode(room.creationCode, room.line, owner, &creationCode))
        return false;
    int32_t record = m_out.Size();
    Text(room.name);
    Text(room.caption);
    m_out.I32(room.width);
    m_out.I32(room.height);
    m_out.I32(room.speed);
    m_out.Bool(room.persistent);
    m_out.U32(room.colour);
    m_out.Bool(room.showColour);
    m_out.I32(creationCode);
    // A room with layers is a version-2 record (the flags' top half).
    const bool layers = RoomLayers_Has(m_game, index);
    m_out.U32((room.viewsEnabled ? 1u : 0u) | (room.clearWithWindowColour ? 2u : 0u) |
              (room.clearDisplayBuffer ? 0u : 4u) | (layers ? 2u << 16 : 0u));
    m_out.Zeros(4 * 4);  // 10-13: the lists, patched below
    m_out.Bool(room.physics);
    m_out.Zeros(4 * 4);  // 15-18
    m_out.F32(room.gravityX);
    m_out.F32(room.gravityY);
    m_out.F32(room.pixelsToMetres);
    m_out.U32(0);  // 22: the layer list, patched below
    static_assert(kRoomRecordWords == 23);

    m_out.Patch(record + 40, static_cast<uint32_t>(m_out.Size()));
    m_out.I32(DESC_ROOM_SLOTS);
    int32_t table = m_out.Size();
    m_out.Zeros(4 * DESC_ROOM_SLOTS);
    for (int32_t i = 0; i < DESC_ROOM_SLOTS; ++i) {
        const DescRoomBackground& background = room.backgrounds[i];
        m_out.Patch(table + 4 * i, static_cast<uint32_t>(m_out.Size()));
        m_out.Bool(background.visible);
        m_out.Bool(background.foreground);
        m_out.I32(background.index);
        m_out.I32(background.x);
        m_out.I32(background.y);
        m_out.Bool(background.tileX);
        m_out.Bool(background.tileY);
        m_out.I32(background.speedX);
        m_out.I32(background.speedY);
        m_out.Bool(background.stretch);
    }

    m_out.Patch(record + 44, static_cast<uint32_t>(m_out.Size()));
    m_out.I32(DESC_ROOM_SLOTS);
    table = m_out.Size();
    m_out.Zeros(4 * DESC_ROOM_SLOTS);
    for (int32_t i = 0; i < DESC_ROOM_SLOTS; ++i) {
        const DescRoomView& view = room.views[i];
        int32_t follow = view.follow;
        if (view.followName != nullptr && !ResolveObject(view.followName, room.line, owner, &follow))
            return false;
        m_out.Patch(table + 4 * i, static_cast<uint32_t>(m_out.Size()));
        m_out.Bool(view.visible);
        m_out.I32(view.viewX);
        m_out.I32(view.viewY);
        m_out.I32(view.viewWidth);
        m_out.I32(view.viewHeight);
        m_out.I32(view.portX);
        m_out.I32(view.portY);
        m_out.I32(view.portWidth);
        m_out.I32(view.portHeight);
        m_out.I32(view.borderX);
        m_out.I32(view.borderY);
        m_out.I32(view.speedX);
        m_out.I32(view.speedY);
        m_out.I32(follow);
    }

    m_out.Patch(record + 48, static_cast<uint32_t>(m_out.Size()));
    DescList<int32_t> members;
    for (int32_t i = 0; i < m_game->instances.Count(); ++i) {
        if (m_game->instances[i].room == index)
            members.Push(i);
    }
    m_out.I32(members.Count());
    table = m_out.Size();
    m_out.Zeros(4 * members.Count());
    for (int32_t k = 0; k < members.Count(); ++k) {
        const DescInstance& instance = m_game->instances[members[k]];
        int32_t object = -1;
        int32_t code = -1;
        int32_t preCode = -1;
        if (instance.object == nullptr)
            return Fail(instance.line, "%s: an instance without an object", owner);
        if (!ResolveObject(instance.object, instance.line, owner, &object) ||
            !ResolveCode(instance.creationCode, instance.line, owner, &code) ||
            !ResolveCode(instance.preCreationCode, instance.line, owner, &preCode))
            return false;
        m_out.Patch(table + 4 * k, static_cast<uint32_t>(m_out.Size()));
        m_out.I32(instance.x);
        m_out.I32(instance.y);
        m_out.I32(object);
        m_out.I32(m_instanceIds[members[k]]);
        m_out.I32(code);
        m_out.F32(instance.scaleX);
        m_out.F32(instance.scaleY);
        m_out.F32(instance.imageSpeed);
        m_out.I32(instance.imageIndex);
        m_out.U32(instance.colour);
        m_out.F32(instance.angle);
        m_out.I32(preCode);
    }

    m_out.Patch(record + 52, static_cast<uint32_t>(m_out.Size()));
    DescList<int32_t> tiles;
    for (int32_t i = 0; i < m_game->tiles.Count(); ++i) {
        if (m_game->tiles[i].room == index && m_game->tiles[i].layer == nullptr)
            tiles.Push(i);
    }
    m_out.I32(tiles.Count());
    table = m_out.Size();
    m_out.Zeros(4 * tiles.Count());
    for (int32_t k = 0; k < tiles.Count(); ++k) {
        const DescTile& tile = m_game->tiles[tiles[k]];
        m_out.Patch(table + 4 * k, static_cast<uint32_t>(m_out.Size()));
        m_out.I32(tile.x);
        m_out.I32(tile.y);
        m_out.I32(tile.background);
        m_out.I32(tile.left);
        m_out.I32(tile.top);
        m_out.I32(tile.width);
        m_out.I32(tile.height);
        m_out.I32(tile.depth);
        m_out.I32(m_tileIds[tiles[k]]);
        m_out.F32(tile.scaleX);
        m_out.F32(tile.scaleY);
        m_out.U32(tile.colour);
    }
    if (layers) {
        LayerOut out(this);
        int32_t listAt = 0;
        if (!RoomLayers_Write(m_game, index, m_instanceIds, m_tileIds, &out, &listAt, m_error))
            return false;
        m_out.Patch(record + 88, static_cast<uint32_t>(listAt));
    }
    return true;
}

bool Writer::WriteROOM()
{
    for (int32_t i = 0; i < m_game->instances.Count(); ++i) {
        int32_t room = m_game->instances[i].room;
        if (room < 0 || room >= m_game->rooms.Count() || m_game->rooms[room].name == nullptr)
            return Fail(m_game->instances[i].line, "instance: %d is not a room", room);
    }
    for (int32_t i = 0; i < m_game->tiles.Count(); ++i) {
        int32_t room = m_game->tiles[i].room;
        if (room < 0 || room >= m_game->rooms.Count() || m_game->rooms[room].name == nullptr)
            return Fail(0, "tile: %d is not a room", room);
    }
    int32_t table;
    ResourceTable(m_game->rooms.Count(), &table);
    for (int32_t i = 0; i < m_game->rooms.Count(); ++i) {
        if (m_game->rooms[i].name == nullptr)
            continue;
        m_out.Patch(table + 4 * i, static_cast<uint32_t>(m_out.Size()));
        if (!RoomRecord(i))
            return false;
    }
    return true;
}

// The code entries (20 bytes each) after the table, then each source's
// block, whose string pushes are renumbered into the file's string table.
bool Writer::WriteCODE()
{
    int32_t count = Desc_CodeCount(m_game);
    int32_t table;
    ResourceTable(count, &table);
    DescList<int32_t> entryAt;
    int32_t index = 0;
    for (int32_t p = 0; p < m_game->programs.Count(); ++p) {
        const AsmProgram* program = m_game->programs[p];
        for (int32_t e = 0; e < program->entryCount; ++e, ++index) {
            const AsmEntry& entry = program->entries[e];
            if (m_entryLocals[index] > 0xFFFF)
                return Fail(0, "code entry '%s' has more than 65535 locals", entry.name);
            m_out.Patch(table + 4 * index, static_cast<uint32_t>(m_out.Size()));
            entryAt.Push(m_out.Size());
            Text(entry.name);
            m_out.I32(program->length);
            m_out.U32(static_cast<uint32_t>(m_entryLocals[index]) | (static_cast<uint32_t>(entry.argWord) << 16));
            m_out.U32(0);  // bytecode offset, patched below
            m_out.I32(entry.startOffset);
        }
    }
    index = 0;
    for (int32_t p = 0; p < m_game->programs.Count(); ++p) {
        const AsmProgram* program = m_game->programs[p];
        int32_t block = m_out.Size();
        m_blockOffsets[p] = block;
        for (int32_t e = 0; e < program->entryCount; ++e, ++index) {
            int32_t field = entryAt[index] + 12;
            m_out.Patch(field, static_cast<uint32_t>(block - field));
        }
        m_out.Bytes(program->code, program->length);
        if (m_out.Overflowed())
            return true;  // reported by Run
        for (int32_t at = 0; at < program->length;) {
            if (program->length - at < 4)
                return Fail(0, "code block %d ends inside an instruction", p);
            uint32_t word = m_out.Read(block + at);
            int32_t size = Bytecode_InstructionSize(word);
            if (size > program->length - at)
                return Fail(0, "code block %d ends inside an instruction", p);
            if (Bytecode_Opcode(word) == OP_PUSH && Bytecode_HasOperand(word) && Bytecode_Type1(word) == DT_STRING) {
                uint32_t local = m_out.Read(block + at + 4);
                if (local >= static_cast<uint32_t>(program->stringCount))
                    return Fail(0, "code block %d: string %u is not in its table", p, local);
                m_out.Patch(block + at + 4, static_cast<uint32_t>(Intern(program->strings[local])));
            }
            at += size;
        }
    }
    return true;
}

// The code entry (index within the program) that holds the offset: the last
// one starting at or before it.
int32_t Writer::EntryOf(int32_t program, int32_t offset) const
{
    const AsmProgram* source = m_game->programs[program];
    int32_t found = 0;
    for (int32_t e = 0; e < source->entryCount; ++e) {
        if (source->entries[e].startOffset <= offset)
            found = e;
    }
    return found;
}

int32_t Writer::SlotOf(DescList<Slot>* slots, const char* name, int32_t entry)
{
    int32_t slot = 0;
    for (int32_t i = 0; i < slots->Count(); ++i) {
        if ((*slots)[i].entry != entry)
            continue;
        if (strcmp((*slots)[i].name, name) == 0)
            return slot;
        ++slot;
    }
    slots->Push(Slot{name, entry});
    return slot;
}

int32_t Writer::FindRecord(DescList<LinkRecord>* records, const char* name, int32_t scope, int32_t id)
{
    for (int32_t i = 0; i < records->Count(); ++i) {
        const LinkRecord& record = (*records)[i];
        if (record.scope == scope && record.id == id && strcmp(record.name, name) == 0)
            return i;
    }
    return records->Push(LinkRecord{name, scope, id, 0, 0});
}

bool Writer::IsBuiltin(const char* name) const
{
    for (int32_t i = 0; i < m_game->builtinVariables.Count(); ++i) {
        if (m_game->builtinVariables[i] != nullptr && strcmp(m_game->builtinVariables[i], name) == 0)
            return true;
    }
    return false;
}

// Sorts every named reference into its record and gives user variables their
// slots: globals and instance variables in one numbering of their names in
// order of first use over the whole game (a name used both ways keeps one
// slot), locals in order of first use within their code entry. The file
// offsets come once CODE has placed the blocks.
bool Writer::BuildReferences()
{
    int32_t base = 0;
    for (int32_t p = 0; p < m_game->programs.Count(); ++p) {
        const AsmProgram* program = m_game->programs[p];
        for (int32_t r = 0; r < program->referenceCount; ++r) {
            const AsmReference& reference = program->references[r];
            if (reference.offset < 0 || reference.offset > program->length - 8)
                return Fail(0, "reference to '%s' lies outside its code", reference.name);
            if (reference.kind == ASM_REF_FUNCTION) {
                int32_t record = FindRecord(&m_functions, reference.name, 0, 0);
                m_functionUses.Push(Occurrence{record, p, reference.offset});
                continue;
            }
            int32_t scope;
            int32_t id;
            int32_t entry = base + EntryOf(p, reference.offset);
            int32_t target = reference.targetOnStack ? kScopeInstance : reference.target;
            if (target == kTargetOuter || target == kTargetArgument)
                return Fail(0, "code line %d: '%s' of an enclosing call or an argument needs a slot number (#id)",
                            reference.line, reference.name);
            if (target == kScopeLocal) {
                scope = kScopeLocal;
                // With collection, slot 0 of a locals object holds the call's
                // arguments object: the entry's named locals start at slot 1.
                if (Collected())
                    SlotOf(&m_locals, "arguments", entry);
                id = SlotOf(&m_locals, reference.name, entry);
                m_entryLocals[entry] = std::max(m_entryLocals[entry], id + 1);
            } else if (target == kTargetBuiltin || IsBuiltin(reference.name)) {
                scope = kScopeByName;
                id = kScopeByName;
            } else {
                scope = target == kScopeGlobal ? kScopeGlobal : kScopeInstance;
                id = SlotOf(&m_userVars, reference.name, -1);
                int32_t& count = scope == kScopeGlobal ? m_globalCount : m_instanceCount;
                count = std::max(count, id + 1);
            }
            int32_t record = FindRecord(&m_variables, reference.name, scope, id);
            m_variableUses.Push(Occurrence{record, p, reference.offset});
        }
        // Entries keep at least the locals their source declares.
        for (int32_t e = 0; e < program->entryCount; ++e)
            m_entryLocals[base + e] =
                std::max(m_entryLocals[base + e], static_cast<int32_t>(program->entries[e].localCount));
        base += program->entryCount;
    }
    // With collection, the global object's names are the instance-variable
    // names: every global is one of them too, at its own slot, so that a name
    // the running game adds (the object runtime's own among them) takes a
    // slot that no global holds.
    if (Collected()) {
        for (int32_t n = 0; n < m_userVars.Count(); ++n)
            FindRecord(&m_variables, m_userVars[n].name, kScopeInstance, n);
        m_instanceCount = m_userVars.Count();
    }
    return true;
}

// With the blocks placed, the occurrences take their file offsets and every
// chain is threaded through the operands.
bool Writer::PlaceReferences()
{
    if (m_out.Overflowed())
        return true;  // reported by Run
    for (int32_t i = 0; i < m_variableUses.Count(); ++i)
        m_variableUses[i].at += m_blockOffsets[m_variableUses[i].program];
    for (int32_t i = 0; i < m_functionUses.Count(); ++i)
        m_functionUses[i].at += m_blockOffsets[m_functionUses[i].program];
    m_referencesBuilt = true;
    return Link(&m_variables, &m_variableUses, true) && Link(&m_functions, &m_functionUses, false);
}

bool Writer::Link(DescList<LinkRecord>* records, DescList<Occurrence>* occurrences, bool variable)
{
    Occurrence* uses = occurrences->Data();
    std::stable_sort(uses, uses + occurrences->Count(), [](const Occurrence& a, const Occurrence& b) {
        return a.record != b.record ? a.record < b.record : a.at < b.at;
    });
    for (int32_t i = 0; i < occurrences->Count(); ++i) {
        const Occurrence& use = uses[i];
        LinkRecord& record = (*records)[use.record];
        bool last = i + 1 == occurrences->Count() || uses[i + 1].record != use.record;
        int32_t distance = last ? 0 : uses[i + 1].at - use.at;
        if (record.occurrences++ == 0)
            record.first = use.at;
        int32_t operand = use.at + 4;
        if (variable) {
            if (distance > kMaxVariableDistance)
                return Fail(0, "variable '%s': occurrences lie too far apart for a chain", record.name);
            uint32_t old = m_out.Read(operand);
            m_out.Patch(operand, (old & ~VARREF_ID_MASK) | (static_cast<uint32_t>(distance) & VARREF_ID_MASK));
        } else {
            m_out.Patch(operand, static_cast<uint32_t>(distance));
        }
    }
    return true;
}

bool Writer::WriteVARI()
{
    int32_t maxLocals = 0;
    for (int32_t i = 0; i < Desc_CodeCount(m_game); ++i)
        maxLocals = std::max(maxLocals, m_entryLocals[i]);
    m_out.I32(m_globalCount);
    m_out.I32(m_instanceCount);
    m_out.I32(maxLocals);
    if (!Written(DESC_CHUNK_CODE))
        return true;
    if (!m_referencesBuilt)
        return Fail(0, "internal: references not placed");
    for (int32_t i = 0; i < m_variables.Count(); ++i) {
        const LinkRecord& record = m_variables[i];
        Text(record.name);
        m_out.I32(record.scope);
        m_out.I32(record.id);
        m_out.I32(record.occurrences);
        m_out.I32(record.first);
    }
    return true;
}

bool Writer::WriteFUNC()
{
    bool withCode = Written(DESC_CHUNK_CODE);
    m_out.I32(withCode ? m_functions.Count() : 0);
    for (int32_t i = 0; withCode && i < m_functions.Count(); ++i) {
        const LinkRecord& record = m_functions[i];
        Text(record.name);
        m_out.I32(record.occurrences);
        m_out.I32(record.first);
    }
    // The local names of each entry that has named locals, in slot order.
    int32_t listCountAt = m_out.Reserve();
    int32_t lists = 0;
    int32_t index = 0;
    for (int32_t p = 0; p < m_game->programs.Count(); ++p) {
        const AsmProgram* program = m_game->programs[p];
        for (int32_t e = 0; e < program->entryCount; ++e, ++index) {
            int32_t count = 0;
            for (int32_t i = 0; i < m_locals.Count(); ++i)
                count += m_locals[i].entry == index ? 1 : 0;
            if (count == 0)
                continue;
            ++lists;
            m_out.I32(count);
            Text(program->entries[e].name);
            int32_t slot = 0;
            for (int32_t i = 0; i < m_locals.Count(); ++i) {
                if (m_locals[i].entry != index)
                    continue;
                m_out.I32(slot++);
                Text(m_locals[i].name);
            }
        }
    }
    m_out.Patch(listCountAt, static_cast<uint32_t>(lists));
    return true;
}

void Writer::WriteSTRG()
{
    // Every text is interned by now: STRG is the last chunk that refers to any.
    int32_t count = m_strings.Count();
    m_out.I32(count);
    int32_t table = m_out.Size();
    m_out.Zeros(4 * count);
    DescList<int32_t> textAt;
    for (int32_t i = 0; i < count; ++i) {
        m_out.Patch(table + 4 * i, static_cast<uint32_t>(m_out.Size()));
        auto length = static_cast<int32_t>(strlen(m_strings[i]));
        m_out.I32(length);
        textAt.Push(m_out.Size());
        m_out.Bytes(m_strings[i], length + 1);
        m_out.Pad4();
    }
    for (int32_t i = 0; i < m_stringUses.Count(); ++i)
        m_out.Patch(m_stringUses[i].at, static_cast<uint32_t>(textAt[m_stringUses[i].index]));
}

}  // namespace

DataFileImage::~DataFileImage()
{
    DataFile_FreeImage(this);
}

void DataFile_FreeImage(DataFileImage* image)
{
    MemFree(image->bytes);
    MemFree(image->chunks);
    image->bytes = nullptr;
    image->size = 0;
    image->chunks = nullptr;
    image->chunkCount = 0;
}

bool DataFile_Write(const GameDescription* game, DataFileImage* image, DescError* error)
{
    DescError ignored;
    if (error == nullptr)
        error = &ignored;
    *error = DescError{};
    DataFile_FreeImage(image);
    Writer writer(game, error);
    return writer.Run(image);
}

bool DataFile_WriteFile(const GameDescription* game, const char* path, DescError* error)
{
    DataFileImage image;
    if (!DataFile_Write(game, &image, error))
        return false;
    FILE* file = fopen(path, "wb");
    if (file == nullptr)
        return Desc_Fail(error, 0, "cannot open '%s' for writing", path);
    bool written = fwrite(image.bytes, 1, static_cast<size_t>(image.size), file) == static_cast<size_t>(image.size);
    written = fclose(file) == 0 && written;
    if (!written) {
        remove(path);
        return Desc_Fail(error, 0, "cannot write '%s'", path);
    }
    if (!AudioGroups_WriteFiles(game, path, error)) {
        remove(path);
        return false;
    }
    return true;
}

const DataFileChunkInfo* DataFile_FindChunk(const DataFileImage* image, const char* tag)
{
    for (int32_t i = 0; i < image->chunkCount; ++i) {
        if (memcmp(image->chunks[i].tag, tag, 4) == 0)
            return &image->chunks[i];
    }
    return nullptr;
}
