// The byte stream of the container texts, the value layouts, and each
// container's Write and Read.
#include "ds/DsStream.h"

#include <cstring>

#include "console/Console.h"
#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptString.h"

namespace {

// Arrays nested deeper than this are written as undefined (an array may hold
// itself) and refused when read.
constexpr int kMaxArrayDepth = 32;

}  // namespace

// ---------------------------------------------------------------------------
// Writing

void DsStream_WriteString(CStream* stream, const char* text, size_t length)
{
    // A null text is written like an empty one: a zero length and no bytes.
    const uint32_t n = text == nullptr ? 0 : static_cast<uint32_t>(length);
    stream->WriteInt(static_cast<int32_t>(n));
    stream->WriteBytes(text, n);
}

namespace {

// Writes a kind word, then the payload that kind calls for. ReadValueAt must consume exactly the
// same payload for each kind, or every value after it is read from the wrong place.
void WriteValueAt(CStream* stream, const ScriptValue* value, int depth)
{
    // Kind() leaves out the ownership marks, so a marked list or map id is written as a plain
    // number.
    const uint32_t kind = value->Kind();
    // The outermost value has depth 0, so 32 levels of arrays are written, at depths 0 to 31.
    // ReadArray refuses at the same limit, so it accepts whatever is written here.
    if (kind == KIND_ARRAY && depth >= kMaxArrayDepth) {
        stream->WriteInt(KIND_UNDEFINED);
        return;
    }
    stream->WriteInt(static_cast<int32_t>(kind));
    switch (kind) {
    case KIND_NUMBER:
    case KIND_BOOL:
        stream->WriteDouble(value->real);
        break;
    case KIND_STRING: {
        const ScriptString* s = value->str;
        const char* text = s != nullptr ? s->Text() : nullptr;
        // The length goes first and no terminator is written; ReadString adds its own.
        DsStream_WriteString(stream, text, text != nullptr ? static_cast<size_t>(s->Length()) : 0);
        break;
    }
    case KIND_ARRAY: {
        const ScriptArray* arr = value->arr;
        const int32_t rows = arr != nullptr ? arr->rowCount : 0;
        // An array is its row count, then for each row its length and its values. A missing array
        // is written as one with no rows.
        stream->WriteInt(rows);
        for (int32_t r = 0; r < rows; ++r) {
            const ScriptArrayRow& row = arr->rows[r];
            stream->WriteInt(row.length);
            for (int32_t c = 0; c < row.length; ++c)
                WriteValueAt(stream, &row.values[c], depth + 1);
        }
        break;
    }
    case KIND_PTR:
        // The layout keeps the field; the address never leaves the process.
        stream->WriteInt64(0);
        break;
    case KIND_UNDEFINED:
        break;
    case KIND_INT32:
        stream->WriteInt(value->i32);
        break;
    case KIND_INT64:
        stream->WriteInt64(value->i64);
        break;
    default:
        // Only the kind word has been written by now. The reader's default case takes no payload
        // either, so the two stay in step.
        DebugConsole->Output("Attempting to WriteValue for unsupported type %d\n", static_cast<int>(value->kind));
        break;
    }
}

}  // namespace

void DsStream_WriteValue(CStream* stream, const ScriptValue* value)
{
    WriteValueAt(stream, value, 0);
}

// ---------------------------------------------------------------------------
// Reading

DsStreamReader::DsStreamReader(const char* text)
{
    m_stream.FromHex(text);
}

bool DsStreamReader::Read(void* out, size_t n)
{
    // Clearing first gives the caller defined bytes even when the stream runs out.
    memset(out, 0, n);
    return m_stream.ReadBytes(out, static_cast<int64_t>(n)) == static_cast<int64_t>(n);
}

int32_t DsStreamReader::ReadInt32()
{
    // The result of Read is not passed on: a word missing from the text comes back as 0. Callers
    // judge counts with CheckCount instead.
    int32_t v;
    Read(&v, 4);
    return v;
}

int64_t DsStreamReader::ReadInt64()
{
    int64_t v;
    Read(&v, 8);
    return v;
}

double DsStreamReader::ReadDouble()
{
    double d;
    Read(&d, 8);
    return d;
}

// Tells whether count items of at least itemBytes each can still be in the text, before memory is
// set aside for them. With 100 bytes left and 4 per item, 25 passes and 26 fails. A failure
// sticks: once the reader is bad, every later check fails too.
bool DsStreamReader::CheckCount(int64_t count, size_t itemBytes)
{
    // The largest count passed in is a product of two int32 sides, below 2^62, so multiplying it
    // by 4 still fits in 64 bits.
    if (count < 0 || static_cast<uint64_t>(count) * itemBytes > Remaining())
        m_bad = true;
    return !m_bad;
}

// Overwrites the slot without releasing it, so the slot must hold nothing that needs a release. On
// failure it is left undefined and the reader is marked bad.
bool DsStreamReader::ReadString(ScriptValue* slot)
{
    uint32_t length = 0;
    // A reader with no bytes, or whose length word ran past them, has no
    // string to give.
    if (!Read(&length, 4) || length > Remaining() || length > 0x7FFFFFF0u) {
        m_bad = true;
        SetValueUndefined(slot);
        return false;
    }
    // The length is already known to fit in the remaining bytes, so the read below fills the whole
    // record. The slot takes over the reference made here.
    auto* record = new ScriptString(static_cast<int32_t>(length));
    m_stream.ReadBytes(record->MutableText(), length);
    record->MutableText()[length] = '\0';
    slot->bits = 0;
    slot->str = record;
    slot->flags = 0;
    slot->kind = KIND_STRING;
    return true;
}

namespace {

bool ReadValueAt(ScriptValue* slot, DsStreamReader* stream, int layout, int depth);

// May fail with the array half filled. The slot then still holds that array, and the caller has to
// release it.
bool ReadArray(ScriptValue* slot, DsStreamReader* stream, int layout, int depth)
{
    slot->bits = 0;
    slot->flags = 0;
    slot->kind = KIND_ARRAY;
    // The array is made before any check, so a refusal below leaves a slot that can be released
    // like any other.
    slot->arr = ScriptArray::Create(slot);
    const int32_t rows = stream->ReadInt32();
    // Each row needs at least its 4-byte length word, which bounds the row count. The last test
    // keeps r * ARRAY_ROW_STRIDE + c within int32_t for every row.
    if (depth >= kMaxArrayDepth || !stream->CheckCount(rows, 4) || rows > INT32_MAX / ARRAY_ROW_STRIDE)
        return false;
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t length = stream->ReadInt32();
        // A row longer than the stride would run into the indices of the next row.
        if (!stream->CheckCount(length, 4) || length > ARRAY_ROW_STRIDE)
            return false;
        for (int32_t c = 0; c < length; ++c) {
            ScriptValue element;
            if (!ReadValueAt(&element, stream, layout, depth + 1)) {
                // A nested array may have been partly built before the failure.
                ReleaseValue(&element);
                return false;
            }
            ScriptValue* target = GetArrayElementForWrite(slot, r * ARRAY_ROW_STRIDE + c);
            if (target != nullptr)
                *target = element;
            // The array keeps its own reference from the assignment; this one belongs to the local
            // and is dropped whether or not a target was found.
            ReleaseValue(&element);
        }
    }
    return true;
}

bool ReadValueAt(ScriptValue* slot, DsStreamReader* stream, int layout, int depth)
{
    // Every early return below then leaves a slot that is valid to release.
    SetValueUndefined(slot);
    const int32_t kind = stream->ReadInt32();
    // A legacy value has a fixed shape: kind word, double, string. The kind and the double are
    // passed over and the string is always the result.
    if (layout == DS_LAYOUT_LEGACY) {
        stream->ReadDouble();
        return stream->ReadString(slot);
    }
    if ((static_cast<uint32_t>(kind) & ~KIND_MASK) != 0) {
        // Marks are never written: a text that carries them is forged.
        stream->SetBad();
        return false;
    }
    // In this layout only numbers, strings and arrays carry a payload. Reading one for another
    // kind would swallow the start of the next value.
    if (layout == DS_LAYOUT_PREVIOUS) {
        switch (kind) {
        case KIND_NUMBER:
            slot->kind = KIND_NUMBER;
            slot->real = stream->ReadDouble();
            return true;
        case KIND_STRING:
            return stream->ReadString(slot);
        case KIND_ARRAY:
            return ReadArray(slot, stream, layout, depth);
        case KIND_BOOL:
        case KIND_INT32:
        case KIND_INT64:
            // Kept with no payload: false, 0.
            slot->kind = static_cast<uint32_t>(kind);
            return true;
        default:
            // A reference kind without its reference means nothing.
            return true;
        }
    }
    switch (kind) {
    case KIND_NUMBER:
    case KIND_BOOL:
        slot->kind = static_cast<uint32_t>(kind);
        slot->real = stream->ReadDouble();
        return true;
    case KIND_STRING:
        return stream->ReadString(slot);
    case KIND_ARRAY:
        return ReadArray(slot, stream, layout, depth);
    case KIND_PTR:
        // Never a pointer made from a number in a text.
        stream->ReadInt64();
        // The eight bytes are consumed only to reach the next value; the slot stays undefined.
        return true;
    case KIND_UNDEFINED:
        return true;
    case KIND_INT32:
        slot->kind = KIND_INT32;
        slot->i32 = stream->ReadInt32();
        return true;
    case KIND_INT64:
        slot->kind = KIND_INT64;
        slot->i64 = stream->ReadInt64();
        return true;
    default:
        // An unknown kind is not a failure: the slot stays undefined and reading goes on right
        // after the kind word.
        DebugConsole->Output("Attempting to ReadValue for unsupported type %d\n", kind);
        return true;
    }
}

// A block of values read from the stream, released unless handed over.
struct ValueBlock {
    ScriptValue* values = nullptr;
    // Counts the slots that reading has reached, not the slots allocated, so the destructor
    // releases just those.
    int32_t count = 0;
    ~ValueBlock()
    {
        for (int32_t i = 0; i < count; ++i)
            ReleaseValue(&values[i]);
        MemFree(values);
    }
    // Reads n values; false when the text is inconsistent.
    bool Read(DsStreamReader* stream, int64_t n, int layout)
    {
        // The smallest value is a bare 4-byte kind word, so n values need at least 4 * n bytes.
        // This keeps a short text from asking for a huge block.
        if (!stream->CheckCount(n, 4))
            return false;
        // An empty block leaves values null, and the containers take that over as their block.
        if (n == 0)
            return true;
        values = static_cast<ScriptValue*>(MEM_ALLOC_CLEAR(static_cast<size_t>(n) * sizeof(ScriptValue)));
        if (values == nullptr)
            return false;
        for (int64_t i = 0; i < n; ++i) {
            const bool ok = DsStream_ReadValue(&values[i], stream, layout);
            // Counted before the result is checked, so that a value that failed halfway, such as a
            // partly filled array, is released with the others.
            ++count;
            if (!ok)
                return false;
        }
        return true;
    }
    // Hands the block and its values to the caller and leaves nothing for the destructor. It also
    // zeroes count, so callers must read count first.
    ScriptValue* Take()
    {
        ScriptValue* v = values;
        values = nullptr;
        count = 0;
        return v;
    }
};

// The layout of a tag of this kind, or -1 for a tag of another kind.
int LayoutOf(int32_t tag, int32_t currentTag, bool legacy)
{
    // Two tags are accepted for each container: the current one and the one just below it, which
    // stands for the previous layout.
    if (tag != currentTag && tag != currentTag - 1)
        return -1;
    // The caller's legacy flag overrides what the tag says, but the tag must still be one of the
    // two.
    if (legacy)
        return DS_LAYOUT_LEGACY;
    return tag == currentTag ? DS_LAYOUT_CURRENT : DS_LAYOUT_PREVIOUS;
}

// Opens a container's text: the layout its leading tag stands for, or -1
// for an empty text or a tag of another kind.
int ReadTag(DsStreamReader* r, int32_t currentTag, bool legacy)
{
    const int layout = LayoutOf(r->ReadInt32(), currentTag, legacy);
    // An empty text would read as tag 0, so emptiness is tested by size and not left to the tag.
    return r->Size() == 0 ? -1 : layout;
}

}  // namespace

bool DsStream_ReadValue(ScriptValue* slot, DsStreamReader* stream, int layout)
{
    const bool ok = ReadValueAt(slot, stream, layout, 0);
    // Also false when an earlier read had already marked the stream bad, even if this value itself
    // came through.
    return ok && !stream->Bad();
}

// ---------------------------------------------------------------------------
// Old textual map form

namespace {

// The digits of one field: up to ':' or ',' or the end.
size_t FieldLength(const char* p)
{
    // Stopping at the terminator keeps the pair reads of the callers inside the text.
    size_t n = 0;
    while (p[n] != '\0' && p[n] != ':' && p[n] != ',')
        ++n;
    return n;
}

int UpperHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Lower-case digits are refused as well.
    return -1;
}

// The byte of two upper-case hex digits, or -1.
int HexPair(const char* p)
{
    const int hi = UpperHexDigit(p[0]);
    const int lo = UpperHexDigit(p[1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

}  // namespace

// Reads a double written as hex with the most significant byte first. Missing trailing digits
// count as zero, so "3FF0" and "3FF0000000000000" both give 1.0, and an empty field gives 0.0. The
// cursor moves only on success.
bool HexText_ReadDouble(const char** cursor, double* out)
{
    const char* p = *cursor;
    const size_t n = FieldLength(p);
    if (n > 16 || n % 2 != 0)
        return false;
    uint8_t bytes[8] = {};
    for (size_t i = 0; i < n / 2; ++i) {
        const int byte = HexPair(p + i * 2);
        if (byte < 0)
            return false;
        // Fills from the top down, because a little-endian double keeps its most significant byte
        // last: for "3FF0", bytes[7] is 0x3F and bytes[6] is 0xF0.
        bytes[7 - i] = static_cast<uint8_t>(byte);
    }
    memcpy(static_cast<void*>(out), bytes, 8);
    *cursor = p + n;
    return true;
}

// Two digits make one character: "4869" becomes "Hi", and an empty field becomes an empty string.
// On failure neither the slot nor the cursor changes.
bool HexText_ReadString(const char** cursor, ScriptValue* slot)
{
    const char* p = *cursor;
    const size_t n = FieldLength(p);
    if (n % 2 != 0)
        return false;
    auto* record = new ScriptString(static_cast<int32_t>(n / 2));
    char* text = record->MutableText();
    for (size_t i = 0; i < n / 2; ++i) {
        const int byte = HexPair(p + i * 2);
        if (byte < 0) {
            // The record has not reached the slot yet, so nobody else would release it.
            record->Release();
            return false;
        }
        text[i] = static_cast<char>(byte);
    }
    text[n / 2] = '\0';
    slot->bits = 0;
    slot->str = record;
    slot->flags = 0;
    slot->kind = KIND_STRING;
    *cursor = p + n;
    return true;
}

namespace {

bool ReadOldField(const char** cursor, bool isString, ScriptValue* slot)
{
    if (isString)
        return HexText_ReadString(cursor, slot);
    // Makes the slot a real 0 first. If the digits are then refused, it holds nothing that needs a
    // release.
    DsValue_SetZero(slot);
    return HexText_ReadDouble(cursor, &slot->real);
}

// Parses the whole old form into a scratch map first, so a refused text adds
// nothing.
bool ReadOldMapText(CDS_Map* map, const char* text)
{
    // Entries are "flag, separator, key, separator, value", with a separator between entries. In
    // "2:3FF0:4869" the flag 2 means a number key and a string value, giving the key 1.0 and the
    // value "Hi".
    CDS_Map scratch(map->BucketCount());
    const char* p = text;
    while (*p != '\0') {
        const int flag = *p - '0';
        // Bit 0 of the flag marks a string key and bit 1 a string value, so only 0 to 3 make
        // sense. The test of p[1] keeps the step of two from passing the end of the text.
        if (flag < 0 || flag > 3 || p[1] == '\0')
            return false;
        p += 2;
        ScriptValue key;
        ScriptValue value;
        if (!ReadOldField(&p, (flag & 1) != 0, &key))
            return false;
        // A key with no value after it refuses the whole text; the key may be a string and has to
        // be released.
        if (*p == '\0') {
            ReleaseValue(&key);
            return false;
        }
        ++p;  // the separator between key and value
        if (!ReadOldField(&p, (flag & 2) != 0, &value)) {
            ReleaseValue(&key);
            return false;
        }
        // One entry per key, the first kept, as the current form reads.
        scratch.Add(&key, &value);
        // The map holds its own copies, so the locals are released on every round.
        ReleaseValue(&key);
        ReleaseValue(&value);
        // Ends at the end of the text, and also after one trailing separator; otherwise p now
        // stands on the next entry's flag.
        if (*p == '\0' || *++p == '\0')
            break;
    }
    map->Copy(&scratch);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Containers

namespace {

// The text of a list or a stack: its tag, the count, then each value, the
// value at index i being itemAt(i).
template <typename ItemAt>
char* WriteCountedValues(int32_t tag, int32_t count, ItemAt itemAt)
{
    CStream s;
    s.WriteInt(tag);
    s.WriteInt(count);
    for (int32_t i = 0; i < count; ++i)
        DsStream_WriteValue(&s, itemAt(i));
    return s.ToHex();
}

// The values of a text that WriteCountedValues made with this tag.
bool ReadCountedValues(const char* text, int32_t tag, bool legacy, ValueBlock* block)
{
    DsStreamReader r(text);
    const int layout = ReadTag(&r, tag, legacy);
    // The count is read only once the tag is accepted. A negative or oversized count is refused
    // inside Read.
    return layout >= 0 && block->Read(&r, r.ReadInt32(), layout);
}

}  // namespace

char* CDS_List::Write() const
{
    // Each item as PeekItem reads it: a list of numbers is written as the
    // values it holds.
    ScriptValue scratch;
    // The one scratch value serves every item. That works because each item is written before the
    // next PeekItem call can overwrite it.
    return WriteCountedValues(DS_TAG_LIST, m_count, [&](int32_t i) { return PeekItem(i, &scratch); });
}

bool CDS_List::Read(const char* text, bool legacy)
{
    ValueBlock block;
    // The list is not touched until the whole text has been read, so a refused text leaves the old
    // items in place.
    if (!ReadCountedValues(text, DS_TAG_LIST, legacy, &block))
        return false;
    // The old items go whole (a list of numbers holds nothing to release).
    ReleaseItems();
    MemFree(m_items);
    MemFree(m_numbers);
    m_numbers = nullptr;
    m_numberLimit = 0;
    // The values read may be of any kind, so the list always comes back in its boxed form, even if
    // it held plain numbers before.
    m_boxed = true;
    m_count = block.count;
    m_capacity = block.count;
    m_written = block.count;
    // Take comes after the three uses of block.count, which it resets to 0.
    m_items = block.Take();
    // Strings and arrays may be among the new items.
    m_mayRelease = true;
    return true;
}

char* CDS_Stack::Write() const
{
    return WriteCountedValues(DS_TAG_STACK, m_count, [this](int32_t i) { return &m_items[i]; });
}

bool CDS_Stack::Read(const char* text, bool legacy)
{
    ValueBlock block;
    if (!ReadCountedValues(text, DS_TAG_STACK, legacy, &block))
        return false;
    // Clear frees the old block too, so m_items can simply be replaced. It runs only after a
    // successful read.
    Clear();
    m_count = block.count;
    m_capacity = block.count;
    m_items = block.Take();
    return true;
}

char* CDS_Queue::Write() const
{
    CStream s;
    s.WriteInt(DS_TAG_QUEUE);
    s.WriteInt(m_tail);
    s.WriteInt(m_head);
    s.WriteInt(m_capacity);
    // The whole block is written, dequeued and spare slots included, so that head and tail still
    // point at the same slots after reading.
    for (int32_t i = 0; i < m_capacity; ++i)
        DsStream_WriteValue(&s, &m_items[i]);
    return s.ToHex();
}

bool CDS_Queue::Read(const char* text, bool legacy)
{
    DsStreamReader r(text);
    const int layout = ReadTag(&r, DS_TAG_QUEUE, legacy);
    if (layout < 0)
        return false;
    const int32_t tail = r.ReadInt32();
    const int32_t head = r.ReadInt32();
    const int32_t capacity = r.ReadInt32();
    // Together these give 0 <= head <= tail <= capacity, which the other methods rely on when they
    // index the block.
    if (head < 0 || head > tail || tail > capacity)
        return false;
    ValueBlock block;
    if (!block.Read(&r, capacity, layout))
        return false;
    Clear();
    // Unlike the stack's Clear, the queue's keeps its block, so it must be freed before the
    // pointer is replaced.
    MemFree(m_items);
    m_items = block.Take();
    m_capacity = capacity;
    m_tail = tail;
    m_head = head;
    return true;
}

char* CDS_Priority::Write() const
{
    CStream s;
    s.WriteInt(DS_TAG_PRIORITY);
    s.WriteInt(m_count);
    // All priorities come first, then all values in the same order. Read depends on this to pair
    // them up again by index.
    for (int32_t i = 0; i < m_count; ++i)
        DsStream_WriteValue(&s, &m_priorities[i]);
    for (int32_t i = 0; i < m_count; ++i)
        DsStream_WriteValue(&s, &m_values[i]);
    return s.ToHex();
}

bool CDS_Priority::Read(const char* text, bool legacy)
{
    DsStreamReader r(text);
    const int layout = ReadTag(&r, DS_TAG_PRIORITY, legacy);
    if (layout < 0)
        return false;
    const int32_t count = r.ReadInt32();
    // Checks both blocks at once, before the first is allocated. The count is widened first, as
    // doubling it could overflow int32_t.
    if (!r.CheckCount(static_cast<int64_t>(count) * 2, 4))
        return false;
    ValueBlock priorities;
    ValueBlock values;
    // If the second block fails, the first is released by its destructor and the queue keeps its
    // old contents.
    if (!priorities.Read(&r, count, layout) || !values.Read(&r, count, layout))
        return false;
    Clear();
    m_priorities = priorities.Take();
    m_values = values.Take();
    m_count = count;
    m_capacity = count;
    return true;
}

char* CDS_Grid::Write() const
{
    CStream s;
    s.WriteInt(DS_TAG_GRID);
    s.WriteInt(m_width);
    s.WriteInt(m_height);
    // Cells go out column by column: in a grid 2 wide and 3 high, cell (1, 2) is value 1 * 3 + 2 =
    // 5, counting from 0.
    for (int32_t x = 0; x < m_width; ++x)
        for (int32_t y = 0; y < m_height; ++y)
            DsStream_WriteValue(&s, Cell(x, y));
    return s.ToHex();
}

bool CDS_Grid::Read(const char* text, bool legacy)
{
    DsStreamReader r(text);
    const int layout = ReadTag(&r, DS_TAG_GRID, legacy);
    if (layout < 0)
        return false;
    const int32_t width = r.ReadInt32();
    const int32_t height = r.ReadInt32();
    if (width < 0 || height < 0)
        return false;
    ValueBlock block;
    // The product is taken in 64 bits, so two large sides cannot wrap around to a small count that
    // passes the check.
    if (!block.Read(&r, static_cast<int64_t>(width) * height, layout))
        return false;
    // The grid is resized only after all values are read, so a text refused earlier leaves it as
    // it was.
    if (!Allocate(width, height))
        return false;
    // The text is x-major; the cells are row-major. A zero side made the
    // grid 0 x 0.
    for (int32_t x = 0; x < m_width; ++x)
        for (int32_t y = 0; y < m_height; ++y)
            memcpy(static_cast<void*>(Cell(x, y)), &block.values[x * m_height + y], sizeof(ScriptValue));
    // The values were moved bytewise and now belong to the cells. Take keeps the block's
    // destructor from releasing them, and only the bare memory is freed.
    MemFree(block.Take());
    return true;
}

char* CDS_Map::Write() const
{
    CStream s;
    s.WriteInt(DS_TAG_MAP);
    s.WriteInt(m_count);
    // Each entry is written as its key followed directly by its value, in the order the nodes are
    // walked.
    for (CDS_MapNode* node = FirstNode(); node != nullptr; node = NextNode(node)) {
        DsStream_WriteValue(&s, &node->entry.key);
        DsStream_WriteValue(&s, &node->entry.value);
    }
    return s.ToHex();
}

bool CDS_Map::Read(const char* text, bool)
{
    // The map is emptied before the text is looked at, so here, unlike in the other containers, a
    // refused text leaves it empty.
    Clear();
    if (text == nullptr || text[0] == '\0' || text[1] == '\0')
        return false;
    // A stream text is all hex digits, so a ':' in second place can only be the old form.
    if (text[1] == ':')
        return ReadOldMapText(this, text);
    DsStreamReader r(text);
    const int32_t tag = r.ReadInt32();
    if (r.Size() == 0 || (tag != DS_TAG_MAP && tag != DS_TAG_MAP - 1))
        return false;
    const int32_t count = r.ReadInt32();
    ValueBlock block;
    // Both accepted tags are read with the current layout, and the legacy argument is ignored.
    // Keys and values count separately, so the block holds twice the entry count.
    if (!r.CheckCount(static_cast<int64_t>(count) * 2, 4) ||
        !block.Read(&r, static_cast<int64_t>(count) * 2, DS_LAYOUT_CURRENT))
        return false;
    for (int32_t i = 0; i < count; ++i)
        Add(&block.values[i * 2], &block.values[i * 2 + 1]);
    return true;
}
