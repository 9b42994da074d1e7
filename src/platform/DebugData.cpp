// The debugger's data requests (see DebugData.h).
#include "platform/DebugData.h"

#include <cstring>
#include <vector>

#include "debug/Console.h"
#include "debug/DebugPacket.h"
#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"

namespace {

// Sent where a list's total would stand, with no shown count or items after it, so a reader must
// test for it before reading on.
constexpr uint32_t kNoStructure = 0xFFFFFFFFu;
constexpr int32_t kListPage = 50;
constexpr uint32_t kMaxText = 1u << 20;
constexpr int32_t kTypeList = 0;

std::vector<ScriptValue> s_handles;

// Returns the value's place in the table plus one, so the third distinct value gets 3. A value
// already listed, with the same bits and kind, gets its old number again until DebugHandles_Reset.
uint64_t Issue(const ScriptValue* value)
{
    for (size_t i = 0; i < s_handles.size(); ++i) {
        if (s_handles[i].bits == value->bits && s_handles[i].Kind() == value->Kind())
            return i + 1;
    }
    ScriptValue copy;
    copy.bits = value->bits;
    copy.flags = 0;
    copy.kind = value->kind;
    s_handles.push_back(copy);
    return s_handles.size();
}

// The paging rule: from a start of 0 or more, what is left (at most a
// page; a negative result goes as it is); from a negative start, all of a
// short structure and nothing of a long one.
int32_t PageCount(int32_t total, int32_t* start, int32_t page)
{
    // With a page of 50, a start of -1 shows all of 30 items but none of 51.
    if (*start < 0) {
        *start = 0;
        return total <= page ? total : 0;
    }
    // For 120 items, start 40 gives 50, start 100 gives 20 and start 130 gives -10. The caller's
    // loop then writes no items.
    const int32_t left = total - *start;
    return left > page ? page : left;
}

} // namespace

void DebugHandles_Reset()
{
    s_handles.clear();
}

void Debug_WriteValue(DebugPacketWriter& out, const ScriptValue* value)
{
    // The kind word goes out for every value. Kinds that reach the default case have no payload,
    // so the next field follows directly.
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
        // The cast keeps the bit pattern, so -1 travels as 64 set bits.
        out.U64(static_cast<uint64_t>(value->i64));
        break;
    default:
        break;
    }
}

void Debug_ReadDataStructure(DebugPacketWriter& reply, DebugPacketReader& request)
{
    const uint32_t count = request.U32();
    reply.U32(count);
    // Each item takes 12 bytes of the request.
    for (uint32_t i = 0; i < count && request.Remaining() >= 12; ++i) {
        const int32_t type = request.S32();
        const int32_t id = request.S32();
        int32_t start = request.S32();
        reply.U32(static_cast<uint32_t>(type));
        reply.U32(static_cast<uint32_t>(id));
        // A negative start is reported as 0, the same value PageCount gives it below.
        reply.U32(start < 0 ? 0u : static_cast<uint32_t>(start));
        CDS_List* list = type == kTypeList ? DsLists.Get(id) : nullptr;
        if (list == nullptr) {
            reply.U32(kNoStructure);
            continue;
        }
        const int32_t total = list->Size();
        // Must come before start is used as an index, because it turns a negative start into 0.
        const int32_t shown = PageCount(total, &start, kListPage);
        reply.U32(static_cast<uint32_t>(total));
        reply.U32(static_cast<uint32_t>(shown));
        for (int32_t at = start; at < start + shown; ++at)
            Debug_WriteValue(reply, list->GetItem(at));
    }
}

void Debug_WriteDataStructure(DebugPacketWriter& reply, DebugPacketReader& request)
{
    const int32_t type = request.S32();
    const int32_t id = request.S32();
    const int32_t index = request.S32();
    // Read although unused, so that the reads after it line up.
    request.U32();  // the second index, for grids
    const uint32_t kind = request.U32();
    ScriptValue value;
    value.kind = KIND_NUMBER;
    value.flags = 0;
    value.real = 0.0;
    std::vector<char> text;
    if (kind == 1) {
        const uint32_t size = request.U32();
        // The size is checked against both the limit and the bytes left before the buffer is
        // allocated.
        if (size == 0 || size > kMaxText || size > request.Remaining()) {
            reply.U32(0);
            return;
        }
        // The extra zero byte ends the text, since MakeStringValue is given no length.
        text.resize(size + 1, '\0');
        for (uint32_t b = 0; b < size; ++b)
            text[b] = static_cast<char>(request.U8());
    } else {
        // The low half comes first: 1.0 arrives as 0 and then 0x3FF00000.
        const uint32_t low = request.U32();
        const uint32_t high = request.U32();
        const uint64_t bits = static_cast<uint64_t>(high) << 32 | low;
        memcpy(&value.real, &bits, sizeof bits);
    }
    CDS_List* list = type == kTypeList ? DsLists.Get(id) : nullptr;
    // Failed() covers a request too short for the number, which that branch does not test itself.
    // The index must name an existing item; a write does not lengthen the list.
    if (request.Failed() || list == nullptr || index < 0 || index >= list->Size()) {
        reply.U32(0);
        return;
    }
    // The string is made only after the last early return, so no failing path has one to release.
    if (kind == 1)
        MakeStringValue(&value, text.data());
    list->Replace(index, &value);
    ReleaseValue(&value);
    reply.U32(1);
}
