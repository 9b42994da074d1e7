// The debugger's game-structure and debug-information packets (see
// DebugStructure.h).
#include "debugger/DebugStructure.h"

#include <algorithm>
#include <vector>

#include "data/GameDataFile.h"
#include "data/RoomTable.h"
#include "data/TimeLine.h"
#include "console/Console.h"
#include "debugger/DebugPacket.h"
#include "room/Room.h"
#include "vm/BuiltinFunction.h"
#include "vm/Code.h"
#include "vm/CodeTable.h"
#include "data/GameDataBlock.h"
#include "data/CodeChunks.h"
#include "vm/GameObject.h"
#include "vm/HashTable.h"
#include "vm/Script.h"
#include "vm/VarId.h"
#include "vm/Variables.h"

namespace {

// Opens both replies written here, the same word the debugger's own request packets start with.
constexpr uint32_t kPacketTag = 0xBE11C0DE;
constexpr uint32_t kFormatVersion = 9;
constexpr uint32_t kPlatformType = 0;
// In the script and room sections this word stands alone where there is no code, and the 64-bit
// address that would follow is left out, so the reader has to test for it. CodeReference writes
// the same value for null code but still adds an address of 0.
constexpr uint32_t kNoCode = 0xFFFFFFFFu;
// Types 0 to 14. An object sends one list per type, empty ones too, so the reader knows a list's
// type by its position.
constexpr int32_t kEventTypes = 15;
// Room instance records: the word of the creation code's table position.
constexpr uint32_t kInstanceCreationWord = 4 * ROOM_INSTANCE_CREATION_CODE_WORD;

// Globals whose names went out since the last game structure.
std::vector<bool> s_globalNameSent;

// Packs the four characters with the first in the lowest byte, so "_REV" gives 0x5645525F. The
// casts to uint8_t keep a character above 127 from spreading its sign over the other bytes.
uint32_t Tag(const char (&text)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

// Accepts null. StartOffset and Owner read the buffer unchecked, so code has to pass this test
// before it reaches them. Code with a compiled routine fails it even when it has a buffer.
bool HasBytecode(const CCode* code)
{
    return code != nullptr && code->compiled == nullptr && code->buffer != nullptr && code->buffer->code != nullptr;
}

// Where the code starts inside the block of bytecode it runs.
int32_t StartOffset(const CCode* code)
{
    // 0 means the entry begins the block, which is what Owner looks for.
    return code->buffer->startOffset;
}

// The entry whose bytecode starts the block this code runs.
const CCode* Owner(const CCode* code)
{
    // The code itself is the fallback: when no listed entry begins the block, it counts as its own
    // owner.
    const CCode* owner = code;
    // Of the entries that begin the block, the lowest index wins, so the answer does not depend on
    // list order. With entry 7 at offset 0, entry 8 at offset 120 and entry 3 at offset 0 in one
    // block, asking for 8 moves the owner from 8 to 7 and then to 3.
    for (const CCode* other = CodeList; other != nullptr; other = other->next) {
        if (HasBytecode(other) && other->buffer->code == code->buffer->code && StartOffset(other) == 0 &&
            (StartOffset(owner) != 0 || other->index < owner->index))
            owner = other;
    }
    return owner;
}

// Null code goes out as index 0xFFFFFFFF with address 0, so a reference has the same size either
// way.
void CodeReference(DebugPacketWriter& out, const CCode* code)
{
    out.U32(static_cast<uint32_t>(code != nullptr ? code->index : -1));
    out.U64(Debug_CodeAddress(code));
}

// The length sent is the unpadded one, and zeros then fill up to a multiple of 4: 10 bytes go out
// as the word 10, the bytes and two zeros. A negative length counts as 0.
void PaddedBytes(DebugPacketWriter& out, const uint8_t* bytes, int32_t length)
{
    const uint32_t size = static_cast<uint32_t>(length > 0 ? length : 0);
    out.U32(size);
    out.Bytes(bytes, size);
    for (uint32_t pad = size; pad % 4 != 0; ++pad)
        out.U8(0);
}

// The data file's code entries that no code object runs (nothing refers to
// them), by index: the debugger is told of every entry all the same.
std::vector<int32_t> UnlistedEntries()
{
    const int32_t count = Code_HasCompiledCode() ? CompiledInterface->codeEntryCount : CodeChunks.entryCount;
    // A negative count would become a huge size when cast, so it is raised to 0 first.
    std::vector<bool> listed(static_cast<size_t>(std::max(count, 0)), false);
    for (const CCode* code = CodeList; code != nullptr; code = code->next) {
        // Code objects whose index lies outside the data file's table have no entry to mark.
        if (code->index >= 0 && code->index < count)
            listed[static_cast<size_t>(code->index)] = true;
    }
    std::vector<int32_t> unlisted;
    for (int32_t i = 0; i < count; ++i) {
        if (!listed[static_cast<size_t>(i)])
            unlisted.push_back(i);
    }
    return unlisted;
}

// Whether a listed code object already sends the block of bytecode.
bool BlockSent(const uint8_t* block)
{
    // Blocks are compared by address, not by content.
    for (const CCode* code = CodeList; code != nullptr; code = code->next) {
        if (HasBytecode(code) && code->buffer->code == block)
            return true;
    }
    return false;
}

// Every entry sends its index, name and bytecode, but a shared block goes out only with its owner;
// the other entries running it send a length of 0. The debugger finds their bytes through
// Debug_CodeAddress, which names the same owner.
void CodeSection(DebugPacketWriter& out)
{
    const std::vector<int32_t> unlisted = UnlistedEntries();
    // The total goes out ahead of the entries and is not patched later, so CodeListCount has to
    // match the number of nodes the walk below meets.
    out.U32(static_cast<uint32_t>(CodeListCount) + static_cast<uint32_t>(unlisted.size()));
    int32_t sent = 0;
    for (const CCode* code = CodeList; code != nullptr; code = code->next) {
        out.U32(static_cast<uint32_t>(code->index));
        out.CountedString(code->name);
        if (!HasBytecode(code) || Owner(code) != code)
            out.U32(0);
        else
            PaddedBytes(out, code->buffer->code, code->buffer->length);
        ++sent;
    }
    for (int32_t index : unlisted) {
        out.U32(static_cast<uint32_t>(index));
        if (Code_HasCompiledCode()) {
            out.CountedString(CompiledInterface->scriptTable[index].name);
            out.U32(0);
        } else {
            // An entry inside another's block sends nothing of it.
            const CodeEntryInfo& entry = CodeChunks.entries[index];
            out.CountedString(entry.name);
            // The BlockSent test covers an entry that begins a block which a listed code object
            // also runs: those bytes have gone out in the loop above.
            if (entry.bytecode == nullptr || entry.startOffset != 0 || BlockSent(entry.bytecode))
                out.U32(0);
            else
                PaddedBytes(out, entry.bytecode, entry.length);
        }
        ++sent;
    }
    // The second number is the size of the reply so far, packet header included, not of this
    // section alone.
    DebugConsole->Output("%d code buffers added (%d)\n", sent, static_cast<int32_t>(out.Size()));
}

// Objects go out in hash bucket order, so the reader has to take each object's number from its
// record and not from its position.
void ObjectSection(DebugPacketWriter& out)
{
    const size_t countAt = out.Size();
    out.U32(0);
    uint32_t objects = 0;
    for (int b = 0; b < ObjectIndexMap.BucketCount(); ++b) {
        for (const HashNode* node = ObjectIndexMap.Bucket(b).first; node != nullptr; node = node->next) {
            const CObject* object = HashTable<CObject>::ValueOf(node);
            ++objects;
            out.U32(static_cast<uint32_t>(object->m_index));
            // The flags are packed afresh, so the link's bits do not depend on the values of the
            // game's own flag constants. A visible, persistent object sends 1 + 4 = 5.
            uint32_t flags = 0;
            flags |= (object->m_flags & GAME_OBJECT_FLAG_VISIBLE) != 0 ? 1u : 0u;
            flags |= (object->m_flags & GAME_OBJECT_FLAG_SOLID) != 0 ? 2u : 0u;
            flags |= (object->m_flags & GAME_OBJECT_FLAG_PERSISTENT) != 0 ? 4u : 0u;
            out.U32(flags);
            out.U32(static_cast<uint32_t>(object->m_spriteIndex));
            out.U32(static_cast<uint32_t>(object->m_maskIndex));
            out.U32(static_cast<uint32_t>(object->m_depth));
            out.U32(static_cast<uint32_t>(object->m_parentIndex));
            out.CountedString(object->m_name);
            // The object's own events by type, in subtype order; inherited
            // ones are sent with the object that defines them.
            struct Event {
                int32_t type;
                int32_t subtype;
                const CObjectEvent* event;
            };
            std::vector<Event> events;
            object->ForEachEvent([&](int32_t type, int32_t subtype, const ObjectEventEntry& entry) {
                // A type outside 0 to 14 has no list on the link and is dropped.
                if (!entry.inherited && entry.event != nullptr && type >= 0 && type < kEventTypes)
                    events.push_back({type, subtype, entry.event});
            });
            // Sorting by type first puts the events of one type side by side, which the two
            // searches below rely on to cut out a run.
            std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
                return a.type != b.type ? a.type < b.type : a.subtype < b.subtype;
            });
            // With own events (0,0), (3,1) and (3,0), type 0 sends a count of 1, types 1 and 2
            // send 0, type 3 sends 2 with subtypes 0 and 1, and the remaining types send 0.
            for (int32_t type = 0; type < kEventTypes; ++type) {
                const auto first =
                    std::find_if(events.begin(), events.end(), [&](const Event& e) { return e.type == type; });
                // When the type has no events, first is already events.end(), so this search ends
                // at once and the count is 0.
                const auto end = std::find_if(first, events.end(), [&](const Event& e) { return e.type != type; });
                out.U32(static_cast<uint32_t>(end - first));
                for (auto e = first; e != end; ++e) {
                    out.U32(static_cast<uint32_t>(e->subtype));
                    CodeReference(out, e->event->code);
                    out.CountedString(e->event->code != nullptr ? e->event->code->name : nullptr);
                }
            }
        }
    }
    out.PatchU32(countAt, objects);
}

// Empty table slots are sent too, so a script's position in the list is its table index.
void ScriptSection(DebugPacketWriter& out)
{
    out.U32(static_cast<uint32_t>(Script_TableCount));
    for (int32_t i = 0; i < Script_TableCount; ++i) {
        const CScript* script = Script_Get(i);
        const CCode* code = script != nullptr ? script->GetCode() : nullptr;
        // A script with only a compiled routine counts as having code. Its code object may be
        // null, and both addresses then come out as 0.
        const bool hasCode = script != nullptr && (code != nullptr || script->compiled != nullptr);
        out.U32(hasCode ? static_cast<uint32_t>(script->codeIndex) : kNoCode);
        if (hasCode) {
            const uint64_t address = Debug_CodeAddress(code);
            out.U64(address);
            // The first address names the block, this one the script's own start in it: owner
            // index 3 and start offset 120 give 0x300000078.
            out.U64(HasBytecode(code) ? address + static_cast<uint64_t>(StartOffset(code)) : 0);
        }
        out.CountedString(script != nullptr ? script->name : Script_GetName(i));
    }
}

void NameSection(DebugPacketWriter& out)
{
    out.U32(static_cast<uint32_t>(BuiltinFunctionCount));
    for (int32_t i = 0; i < BuiltinFunctionCount; ++i)
        out.CountedString(BuiltinFunctions[i].name);
    // This list and the string table at the end go out only while g_IsVersion2Runtime is false,
    // and nothing in the section marks their absence, so the reader has to know which kind of game
    // it is attached to.
    if (!g_IsVersion2Runtime) {
        out.U32(static_cast<uint32_t>(BuiltinVariableCount));
        for (int32_t i = 0; i < BuiltinVariableCount; ++i)
            out.CountedString(BuiltinVariable_Name(i));
    }
    // The globals sent here are the dumps' to leave unnamed.
    s_globalNameSent.assign(static_cast<size_t>(std::max(VarId_SlotCount(-5), 0)), false);
    size_t countAt = out.Size();
    out.U32(0);
    uint32_t named = 0;
    // Slots without a name are skipped, so each name travels with its slot number and the count is
    // patched in afterwards.
    for (int32_t n = 0; n < VarId_SlotCount(-5); ++n) {
        const char* name = VarId_SlotName(-5, n);
        if (name == nullptr)
            continue;
        out.S32(n);
        out.CountedString(name);
        // From here on Debug_TakeGlobalNameMark answers false for this global, and the dumps send
        // its value without the name.
        s_globalNameSent[static_cast<size_t>(n)] = true;
        ++named;
    }
    out.PatchU32(countAt, named);
    countAt = out.Size();
    out.U32(0);
    named = 0;
    for (int32_t n = 0; n < VarId_SlotCount(-1); ++n) {
        const char* name = VarId_SlotName(-1, n);
        if (name == nullptr)
            continue;
        // WriteInstance adds the same base to the variables it dumps. The two have to agree, or
        // values would appear under the wrong names.
        out.S32(n + VARIABLE_ID_USER_BASE);
        out.CountedString(name);
        ++named;
    }
    out.PatchU32(countAt, named);
    out.U32(static_cast<uint32_t>(VarId_LocalListCount()));
    for (int32_t i = 0; i < VarId_LocalListCount(); ++i) {
        int32_t count = 0;
        const char* const* names = nullptr;
        out.CountedString(VarId_LocalList(i, &count, &names));
        out.U32(static_cast<uint32_t>(count));
        for (int32_t n = 0; n < count; ++n) {
            // Numbering starts again at the base for each list, and the dumps of locals number
            // their slots the same way.
            out.S32(n + DEBUG_LOCAL_ID_BASE);
            out.CountedString(names[n]);
        }
    }
    if (!g_IsVersion2Runtime) {
        // The string table's address stays ours: no number on the link
        // holds one.
        out.U64(0);
        out.U32(static_cast<uint32_t>(CodeChunks.stringCount));
        // A null string goes out as an empty one, so the strings after it keep their table
        // positions.
        for (int32_t i = 0; i < CodeChunks.stringCount; ++i)
            out.CountedString(CodeChunks.strings[i] != nullptr ? CodeChunks.strings[i] : "");
    }
}

void RoomCodeSection(DebugPacketWriter& out)
{
    out.U32(static_cast<uint32_t>(Room_SlotCount()));
    // Runs on across all rooms and is not reset for each one.
    int32_t creationCodes = 0;
    for (int32_t i = 0; i < Room_SlotCount(); ++i) {
        const CRoom* room = Room_Get(i);
        out.CountedString(room != nullptr ? room->name : nullptr);
        // A room without creation code sends one word here instead of the three a reference takes.
        if (room != nullptr && room->creationCode != nullptr)
            CodeReference(out, room->creationCode);
        else
            out.U32(kNoCode);
        const size_t countAt = out.Size();
        out.U32(0);
        uint32_t sent = 0;
        // Testing the room in the loop condition lets an empty slot fall through to a count of 0.
        for (int32_t n = 0; room != nullptr && n < room->instances.count; ++n) {
            const uint32_t record = room->instances.records[n];
            const CCode* code = CodeTable_Get(DataReader::RawI32(record + kInstanceCreationWord));
            // Instances without creation code are left out and use up no number. If room 0 has two
            // instances with code, they take names 0 and 1, and the first such instance of room 1
            // takes name 2.
            if (code == nullptr || code->index < 0)
                continue;
            CodeReference(out, code);
            out.CountedString(DebugInfo_InstanceName(creationCodes++));
            out.U32(DataReader::RawU32(record + 12));
            ++sent;
        }
        out.PatchU32(countAt, sent);
    }
}

// Empty slots send a null name and no moments, which keeps a time line's position equal to its
// index.
void TimeLineSection(DebugPacketWriter& out)
{
    out.U32(static_cast<uint32_t>(TimeLine_SlotCount()));
    for (int32_t i = 0; i < TimeLine_SlotCount(); ++i) {
        const CTimeLine* line = TimeLine_Get(i);
        out.CountedString(line != nullptr ? TimeLine_GetName(i) : nullptr);
        const int32_t moments = line != nullptr ? line->GetMomentCount() : 0;
        out.U32(static_cast<uint32_t>(moments));
        for (int32_t m = 0; m < moments; ++m) {
            out.U32(static_cast<uint32_t>(line->GetMomentTime(m)));
            const CObjectEvent* event = line->GetMomentEvent(m);
            CodeReference(out, event != nullptr ? event->code : nullptr);
        }
    }
}

}  // namespace

// The owner's index fills the upper half and the lower half stays 0 for a byte offset, so owner
// index 5 gives 0x500000000. Each call walks the whole code list through Owner.
uint64_t Debug_CodeAddress(const CCode* code)
{
    if (!HasBytecode(code))
        return 0;
    return static_cast<uint64_t>(static_cast<uint32_t>(Owner(code)->index)) << 32;
}

// The reply has to be empty on entry, because the length is patched at byte 4 of the whole buffer.
void Debug_SendGameStructure(DebugPacketWriter& reply)
{
    reply.U32(kPacketTag);
    reply.U32(0);
    reply.U32(2);
    reply.U32(Tag("_REV"));
    reply.U32(kFormatVersion);
    reply.U32(kPlatformType);
    // The tag is kept as a reference to the array, since Tag accepts only a char[5] and not a
    // pointer.
    struct Section {
        const char (&tag)[5];
        void (*write)(DebugPacketWriter& out);
    };
    const Section sections[] = {
        {"EDOC", CodeSection}, {"_JBO", ObjectSection},   {"TRCS", ScriptSection},
        {"CNUF", NameSection}, {"DOCC", RoomCodeSection}, {"NLMT", TimeLineSection},
    };
    for (const Section& section : sections) {
        reply.U32(Tag(section.tag));
        section.write(reply);
    }
    // The length covers the whole packet, the tag and the length word included.
    reply.PatchU32(4, static_cast<uint32_t>(reply.Size()));
    DebugConsole->Output("Debug_SendGameStructure: packet size %d\n", static_cast<int32_t>(reply.Size()));
}

void Debug_SendNBDebug(DebugPacketWriter& reply)
{
    reply.U32(kPacketTag);
    reply.U32(0);
    // Without a debug block a single zero word takes its place, which makes a packet of 12 bytes.
    if (GameData.debugBlock != nullptr)
        reply.Bytes(GameData.debugBlock, GameData.debugSize);
    else
        reply.U32(0);
    reply.PatchU32(4, static_cast<uint32_t>(reply.Size()));
    DebugConsole->Output("Debug_SendNBDebug: packet size %d\n", static_cast<int32_t>(reply.Size()));
}

bool Debug_TakeGlobalNameMark(int32_t index)
{
    if (index < 0)
        return false;
    const size_t at = static_cast<size_t>(index);
    // Covers globals that came after the last game structure, and the empty table after a reset.
    // Asking for 7 on an empty table grows it to 8 flags and answers true; asking again answers
    // false, while 3 is still unsent.
    if (at >= s_globalNameSent.size())
        s_globalNameSent.resize(at + 1, false);
    if (s_globalNameSent[at])
        return false;
    s_globalNameSent[at] = true;
    return true;
}

void Debug_ResetGlobalNameMarks()
{
    // The emptied table grows again on demand in Debug_TakeGlobalNameMark, so each name can go out
    // once more.
    s_globalNameSent.clear();
}
