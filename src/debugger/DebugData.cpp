// The debugger's data requests (see DebugData.h).
#include "debugger/DebugData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/Console.h"
#include "debugger/DebugPacket.h"
#include "ds/DsContainers.h"
#include "draw/Surface.h"
#include "ds/DsTables.h"
#include "js/JSElementStore.h"
#include "vm/ScriptString.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"
#include "vm/VarId.h"
#include "buffer/BufferTable.h"
#include "buffer/Buffer.h"

namespace {

constexpr uint32_t kNoStructure = 0xFFFFFFFFu;
constexpr int32_t kStructurePage = 50;
constexpr int32_t kArrayPage = 10;
constexpr int32_t kBufferPage = 1024;
// A grid sends its columns to a negative start only when it is this small.
constexpr int64_t kWholeGridCells = 400;
constexpr uint32_t kMaxText = 1u << 20;

enum StructureType : int32_t { kList = 0, kMap = 1, kStack = 2, kQueue = 3, kPriority = 4, kGrid = 5 };

// The arrays and objects handed out since the last pause or run, by
// handle - 1; each array is held by a count of its own meanwhile, so a
// write to a structure cannot free what a handle names.
std::vector<ScriptValue> s_handles;

uint64_t Issue(const ScriptValue* value)
{
    for (size_t i = 0; i < s_handles.size(); ++i) {
        if (s_handles[i].bits == value->bits && s_handles[i].Kind() == value->Kind())
            return i + 1;
    }
    ScriptValue held;
    held.bits = value->bits;
    held.flags = 0;
    held.kind = value->Kind();
    if (held.kind == KIND_ARRAY && held.arr != nullptr)
        held.arr->AddRef();
    s_handles.push_back(held);
    return s_handles.size();
}

// The value a handle names, or null for one not issued in this pause.
const ScriptValue* Handle(uint64_t handle)
{
    return handle >= 1 && handle <= s_handles.size() ? &s_handles[handle - 1] : nullptr;
}

// The paging rule: from a start of 0 or more, what is left (at most a
// page; a negative result goes as it is); from a negative start, all of a
// short structure and nothing of a long one.
int32_t PageCount(int32_t total, int32_t* start, int32_t page)
{
    if (*start < 0) {
        *start = 0;
        return total <= page ? total : 0;
    }
    const int32_t left = total - *start;
    return left > page ? page : left;
}

}  // namespace

void DebugHandles_Reset()
{
    for (ScriptValue& held : s_handles) {
        if (held.kind == KIND_ARRAY)
            ReleaseValue(&held);
    }
    s_handles.clear();
}

void Debug_WriteValue(DebugPacketWriter& out, const ScriptValue* value)
{
    out.U32(value->kind);
    switch (value->Kind()) {
    case KIND_NUMBER:
    case KIND_BOOL:
        out.F64(value->real);
        break;
    case KIND_STRING:
        out.CountedString(value->str != nullptr ? value->str->Text() : "");
        break;
    case KIND_ARRAY:
    case KIND_PTR:
    case KIND_OBJECT:
        out.U64(Issue(value));
        break;
    case KIND_INT32:
        out.S32(value->i32);
        break;
    case KIND_INT64:
        out.U64(static_cast<uint64_t>(value->i64));
        break;
    default:
        break;
    }
}

namespace {

// The n-th node of a map in its iteration order, or null.
CDS_MapNode* MapNodeAt(const CDS_Map* map, int32_t n)
{
    CDS_MapNode* node = map->FirstNode();
    for (int32_t i = 0; i < n && node != nullptr; ++i)
        node = map->NextNode(node);
    return node;
}

// The size and count of a page; the count, with start moved to 0 when it
// was negative.
int32_t SendPage(DebugPacketWriter& reply, int32_t total, int32_t* start)
{
    const int32_t shown = PageCount(total, start, kStructurePage);
    reply.U32(static_cast<uint32_t>(total));
    reply.U32(static_cast<uint32_t>(shown));
    return shown;
}

void SendMap(DebugPacketWriter& reply, const CDS_Map* map, int32_t start)
{
    const int32_t shown = SendPage(reply, map->Size(), &start);
    const CDS_MapNode* node = shown > 0 ? MapNodeAt(map, start) : nullptr;
    for (int32_t i = 0; i < shown; ++i) {
        if (node == nullptr) {
            DebugConsole->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", map->Size(), start, shown - i);
            continue;
        }
        Debug_WriteValue(reply, &node->entry.key);
        Debug_WriteValue(reply, &node->entry.value);
        node = map->NextNode(node);
    }
}

void SendGrid(DebugPacketWriter& reply, const CDS_Grid* grid, int32_t start)
{
    const int32_t width = grid->Width();
    const int32_t height = grid->Height();
    reply.U32(static_cast<uint32_t>(width));
    reply.U32(static_cast<uint32_t>(height));
    int32_t first = start;
    int32_t columns = 1;
    if (start < 0) {
        first = 0;
        columns = static_cast<int64_t>(width) * height <= kWholeGridCells ? width : 0;
    } else if (start >= width) {
        // A column the grid does not have is sent as none.
        columns = 0;
    }
    reply.U32(static_cast<uint32_t>(columns));
    for (int32_t x = first; x < first + columns; ++x) {
        for (int32_t y = 0; y < height; ++y)
            Debug_WriteValue(reply, grid->Cell(x, y));
    }
}

// One structure of a contents request, after its type, id and start.
void SendStructure(DebugPacketWriter& reply, int32_t type, int32_t id, int32_t start)
{
    if (type == kMap) {
        DsMutexGuard lock;
        if (const CDS_Map* map = DsMaps.Get(id)) {
            SendMap(reply, map, start);
            return;
        }
    } else if (type == kGrid) {
        if (const CDS_Grid* grid = DsGrids.Get(id)) {
            SendGrid(reply, grid, start);
            return;
        }
    } else if (type == kList) {
        if (CDS_List* list = DsLists.Get(id)) {
            const int32_t shown = SendPage(reply, list->Size(), &start);
            ScriptValue scratch;
            for (int32_t at = start; at < start + shown; ++at)
                Debug_WriteValue(reply, list->PeekItem(at, &scratch));
            return;
        }
    } else if (type == kStack) {
        if (const CDS_Stack* stack = DsStacks.Get(id)) {
            // From the top down.
            const int32_t shown = SendPage(reply, stack->Size(), &start);
            for (int32_t i = start; i < start + shown; ++i)
                Debug_WriteValue(reply, &stack->m_items[stack->m_count - 1 - i]);
            return;
        }
    } else if (type == kQueue) {
        if (const CDS_Queue* queue = DsQueues.Get(id)) {
            const int32_t shown = SendPage(reply, queue->Size(), &start);
            for (int32_t i = start; i < start + shown; ++i)
                Debug_WriteValue(reply, &queue->m_items[queue->m_head + i]);
            return;
        }
    } else if (type == kPriority) {
        if (const CDS_Priority* priority = DsPriorities.Get(id)) {
            const int32_t shown = SendPage(reply, priority->Size(), &start);
            for (int32_t i = start; i < start + shown; ++i) {
                Debug_WriteValue(reply, &priority->m_values[i]);
                const ScriptValue* weight = &priority->m_priorities[i];
                reply.F64(weight->Kind() == KIND_NUMBER || weight->Kind() == KIND_BOOL ? weight->real : 0.0);
            }
            return;
        }
    }
    reply.U32(kNoStructure);
}

// The slot a write names, or null when the structure or the entry does not
// exist. A map's slot is reached under the lock the caller holds.
ScriptValue* EntryToWrite(int32_t type, int32_t id, int32_t index, int32_t second)
{
    if (index < 0)
        return nullptr;
    switch (type) {
    case kStack: {
        CDS_Stack* stack = DsStacks.Get(id);
        return stack != nullptr && index < stack->Size() ? &stack->m_items[stack->m_count - 1 - index] : nullptr;
    }
    case kQueue: {
        CDS_Queue* queue = DsQueues.Get(id);
        return queue != nullptr && index < queue->Size() ? &queue->m_items[queue->m_head + index] : nullptr;
    }
    case kPriority: {
        CDS_Priority* priority = DsPriorities.Get(id);
        return priority != nullptr && index < priority->Size() ? &priority->m_values[index] : nullptr;
    }
    case kGrid: {
        CDS_Grid* grid = DsGrids.Get(id);
        return grid != nullptr && grid->Contains(index, second) ? grid->Cell(index, second) : nullptr;
    }
    default:
        return nullptr;
    }
}

// Stores the value as the structure's entry; false when there is none.
bool StoreEntry(int32_t type, int32_t id, int32_t index, int32_t second, const ScriptValue* value)
{
    if (type == kList) {
        CDS_List* list = DsLists.Get(id);
        if (list == nullptr || index < 0 || index >= list->Size())
            return false;
        list->Replace(index, value);
        return true;
    }
    if (type == kMap) {
        DsMutexGuard lock;
        CDS_Map* map = DsMaps.Get(id);
        const CDS_MapNode* node = map != nullptr && index >= 0 ? MapNodeAt(map, index) : nullptr;
        return node != nullptr && map->Replace(&node->entry.key, value);
    }
    if (type == kGrid) {
        CDS_Grid* grid = DsGrids.Get(id);
        if (grid == nullptr || !grid->Contains(index, second))
            return false;
        grid->SetCell(index, second, value);
        return true;
    }
    ScriptValue* slot = EntryToWrite(type, id, index, second);
    if (slot == nullptr)
        return false;
    DsValue_Store(slot, value);
    return true;
}

}  // namespace

void Debug_ReadDataStructure(DebugPacketWriter& reply, DebugPacketReader& request)
{
    const uint32_t count = request.U32();
    reply.U32(count);
    // Each item takes 12 bytes of the request.
    for (uint32_t i = 0; i < count && request.Remaining() >= 12; ++i) {
        const int32_t type = request.S32();
        const int32_t id = request.S32();
        const int32_t start = request.S32();
        reply.U32(static_cast<uint32_t>(type));
        reply.U32(static_cast<uint32_t>(id));
        reply.U32(start < 0 ? 0u : static_cast<uint32_t>(start));
        SendStructure(reply, type, id, start);
    }
}

void Debug_WriteDataStructure(DebugPacketWriter& reply, DebugPacketReader& request)
{
    const int32_t type = request.S32();
    const int32_t id = request.S32();
    const int32_t index = request.S32();
    const int32_t second = request.S32();
    const uint32_t kind = request.U32();
    ScriptValue value;
    value.kind = KIND_NUMBER;
    value.flags = 0;
    value.real = 0.0;
    std::vector<char> text;
    if (kind == 1) {
        const uint32_t size = request.U32();
        if (size == 0 || size > kMaxText || size > request.Remaining()) {
            reply.U32(0);
            return;
        }
        text.resize(size + 1, '\0');
        for (uint32_t b = 0; b < size; ++b)
            text[b] = static_cast<char>(request.U8());
    } else {
        const uint64_t bits = request.U64();
        memcpy(&value.real, &bits, sizeof bits);
    }
    if (request.Failed()) {
        reply.U32(0);
        return;
    }
    if (kind == 1)
        MakeStringValue(&value, text.data());
    const bool stored = StoreEntry(type, id, index, second, &value);
    ReleaseValue(&value);
    reply.U32(stored ? 1 : 0);
}

void Debug_ReadValue(DebugPacketWriter& reply, DebugPacketReader& request)
{
    const uint32_t count = request.U32();
    reply.U32(count);
    // Each array takes 12 bytes of the request.
    for (uint32_t i = 0; i < count && request.Remaining() >= 12; ++i) {
        const uint64_t handle = request.U64();
        int32_t start = request.S32();
        reply.U64(handle);
        const ScriptValue* held = Handle(handle);
        const ScriptArray* array = held != nullptr && held->kind == KIND_ARRAY ? held->arr : nullptr;
        const int32_t rows = array != nullptr && array->rows != nullptr ? array->rowCount : 0;
        const int32_t shown = PageCount(rows, &start, kArrayPage);
        reply.U32(static_cast<uint32_t>(rows));
        reply.U32(static_cast<uint32_t>(start));
        reply.U32(static_cast<uint32_t>(shown));
        for (int32_t r = start; r < start + shown; ++r) {
            const ScriptArrayRow& row = array->rows[r];
            reply.U32(static_cast<uint32_t>(row.length));
            for (int32_t c = 0; c < row.length; ++c)
                Debug_WriteValue(reply, &row.values[c]);
        }
    }
}

void Debug_ReadBuffer(DebugPacketWriter& reply, DebugPacketReader& request)
{
    const int32_t count = request.S32();
    reply.U32(static_cast<uint32_t>(count));
    // Each buffer takes 8 bytes of the request.
    for (int32_t i = 0; i < count && request.Remaining() >= 8; ++i) {
        const int32_t id = request.S32();
        const uint32_t page = request.U32();
        reply.U32(static_cast<uint32_t>(id));
        const Buffer_Standard* buffer = Buffer_Get(id);
        if (buffer == nullptr) {
            reply.U32(kNoStructure);
            continue;
        }
        const int64_t size = buffer->Size();
        int64_t offset = static_cast<int64_t>(page) * kBufferPage;
        if (offset >= size)
            offset = size > 0 ? (size - 1) / kBufferPage * kBufferPage : 0;
        const int64_t bytes = std::min<int64_t>(kBufferPage, size - offset);
        reply.U32(static_cast<uint32_t>(size));
        reply.U32(static_cast<uint32_t>(buffer->Kind()));
        reply.U32(static_cast<uint32_t>(buffer->Alignment()));
        reply.U32(static_cast<uint32_t>(buffer->Tell()));
        reply.U32(static_cast<uint32_t>(offset));
        reply.U32(static_cast<uint32_t>(bytes));
        if (bytes > 0)
            reply.Bytes(buffer->Data() + offset, static_cast<size_t>(bytes));
    }
}

void Debug_ReadSurface(DebugPacketWriter& reply, DebugPacketReader& request)
{
    const int32_t count = request.S32();
    reply.U32(static_cast<uint32_t>(count));
    // Each item takes 8 bytes of the request.
    for (int32_t i = 0; i < count && request.Remaining() >= 8; ++i) {
        const int32_t id = request.S32();
        const uint32_t kind = request.U32();
        const int32_t texture = kind == 0 ? Surface_GetTexture(id) : id;
        int32_t width = 0;
        int32_t height = 0;
        uint32_t* pixels = texture >= 0 ? Surface_ReadTexture(texture, &width, &height) : nullptr;
        if (pixels == nullptr) {
            reply.S32(-1);
            continue;
        }
        const size_t bytes = 4 * static_cast<size_t>(width) * static_cast<size_t>(height);
        reply.S32(texture);
        reply.S32(kind == 0 ? id : -1);
        reply.U32(static_cast<uint32_t>(width));
        reply.U32(static_cast<uint32_t>(height));
        reply.U32(static_cast<uint32_t>(bytes));
        reply.Bytes(pixels, bytes);
        MemFree(pixels);
    }
}

namespace {

// The own properties of an object in the object runtime's order: its named
// members as its member map holds them (the runtime's internal "[[...]]"
// ones and unset ones left out), then its elements; each a counted name
// and its value. The count sent.
uint32_t WriteOwnProperties(DebugPacketWriter& reply, NBObjectBase* object)
{
    uint32_t count = 0;
    auto send = [&](const char* name, const ScriptValue* value) {
        if (value->Kind() == KIND_UNSET || (name[0] == '[' && name[1] == '['))
            return;
        reply.CountedString(name);
        Debug_WriteValue(reply, value);
        ++count;
    };
    if (object->m_memberMap != nullptr) {
        int32_t id = 0;
        for (int n = 0; ScriptValue** slot = object->m_memberMap->GetNthEntry(n, &id); ++n) {
            // Negative keys are the runtime's numbered slots, no properties.
            if (id >= 0 && *slot != nullptr)
                send(VarId_GetName(nullptr, -9, id + 100000), *slot);
        }
    }
    NBObjectBase* store = JS_ElementStoreOf(object);
    for (int32_t index = 0; store != nullptr && index < store->m_slotCount; ++index) {
        char name[16];
        snprintf(name, sizeof name, "%d", index);
        send(name, store->SlotRef(index));
    }
    return count;
}

}  // namespace

void Debug_ReadObjectProperties(DebugPacketWriter& reply, DebugPacketReader& request)
{
    const uint32_t count = request.U32();
    reply.U32(count);
    // Each handle takes 8 bytes of the request.
    for (uint32_t i = 0; i < count && request.Remaining() >= 8; ++i) {
        const uint64_t handle = request.U64();
        reply.U64(handle);
        const ScriptValue* held = Handle(handle);
        NBObjectBase* object = held != nullptr && held->kind == KIND_OBJECT ? held->obj : nullptr;
        if (object == nullptr) {
            reply.U32(0);
            continue;
        }
        reply.U32(1);
        const size_t countAt = reply.Size();
        reply.U32(0);
        reply.PatchU32(countAt, WriteOwnProperties(reply, object));
    }
}
