// The container operations. Text forms live in DsStream.cpp; ids in
// DsTables.cpp and Ds<Kind>Table.cpp, locking in DsMutex.cpp, nested
// ownership in DsNest.cpp.
#include "ds/DsContainers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "console/Console.h"
#include "ds/DsTables.h"
#include "vm/BuiltinFunction.h"
#include "vm/Crc32.h"
#include "vm/GC.h"
#include "vm/MemoryGrowth.h"
#include "vm/MemoryManager.h"
#include "vm/Random.h"
#include "vm/Results.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"
#include "vm/ValueCompare.h"
#include "vm/ValueConvert.h"

// Implements the script-value containers: list, stack, queue, priority queue, map and grid, each
// owning its blocks of slots. Values enter through storing calls that take a counted copy, while
// sorts, swaps and removals move slots as raw bytes, so a moved slot must be zeroed or overwritten
// before anything releases it. Growth can fail, and callers find out by checking the capacity
// again. A list starts as a compact block of doubles and switches one way to full values; a map
// pairs ordered bucket chains with a separate hash index. The epsilon below is the shared
// tolerance handed to the comparisons.
double DsEpsilon = 1e-8;

// Equality is taken from the ordering comparison, so two numbers closer together than DsEpsilon
// count as equal here.
bool DsValue_EqualMixed(const ScriptValue* a, const ScriptValue* b)
{
    return CompareValues(a, b, DsEpsilon, false) == 0;
}

namespace {

// Grows a value block to `capacity` slots; the new slots read real 0.
bool GrowValues(ScriptValue*& items, int32_t capacity)
{
    // The capacity is widened before the multiplication, so the byte count is computed in size_t
    // rather than overflowing 32 bits.
    return MEM_REALLOC_PTR(items, static_cast<size_t>(capacity) * sizeof(ScriptValue)) != nullptr;
}

// Each slot is zeroed right after its release, so running over the same range twice, or storing
// into it later, finds a plain number and not a stale reference.
void ReleaseRange(ScriptValue* items, int32_t from, int32_t to)
{
    for (int32_t i = from; i < to; ++i) {
        ReleaseValue(&items[i]);
        DsValue_SetZero(&items[i]);
    }
}

// Exchanges the two slots as raw bytes. Both references stay alive and only change place, so no
// count has to be touched.
void SwapValues(ScriptValue* a, ScriptValue* b)
{
    ScriptValue t;
    memcpy(static_cast<void*>(&t), a, sizeof t);
    memcpy(static_cast<void*>(a), b, sizeof t);
    memcpy(static_cast<void*>(b), &t, sizeof t);
}

// The number at index i of a list's block of numbers, as a value in out.
const ScriptValue* NumberAt(const double* numbers, int32_t i, ScriptValue* out)
{
    out->real = numbers[i];
    out->flags = 0;
    out->kind = KIND_NUMBER;
    return out;
}

// Hands the first `count` values to the collector's record; the caller picks the count and so
// decides which slots are reported.
void CollectRange(const ScriptValue* items, int32_t count, GCGeneration* record)
{
    for (int32_t i = 0; i < count; ++i)
        GC_PushValueObject(&items[i], record);
}

// Copies a source block of `capacity` slots over a destination, releasing
// whatever the destination held first.
void CopyBlock(ScriptValue*& items, int32_t& capacity, const ScriptValue* source, int32_t sourceCapacity)
{
    ReleaseRange(items, 0, capacity);
    // When the block cannot grow, the copy is cut to the slots that are there, and the caller
    // learns this from the capacity written back.
    if (sourceCapacity > capacity && !GrowValues(items, sourceCapacity))
        sourceCapacity = capacity;
    // The capacity may also drop here, when the source is smaller. The slots above it were
    // released and zeroed first, so nothing is lost by no longer counting them.
    capacity = sourceCapacity;
    for (int32_t i = 0; i < sourceCapacity; ++i)
        DsValue_Store(&items[i], &source[i]);
}

// The copy of a list or a stack: the source's whole block of slots, and as
// many of its items as the destination could hold.
template <typename Counted>
void CopyCounted(Counted* dest, const Counted* source)
{
    if (source == dest)
        return;
    if (source == nullptr) {
        dest->Clear();
        return;
    }
    CopyBlock(dest->m_items, dest->m_capacity, source->m_items, source->m_capacity);
    // The count is clipped because the block may have failed to grow: with 40 source items and
    // room for 32, the copy holds the first 32.
    dest->m_count = std::min(source->m_count, dest->m_capacity);
}

}  // namespace

// ---------------------------------------------------------------------------
// List

CDS_List::~CDS_List()
{
    // Items go first, because destroying a marked one needs the list and its block intact. Of the
    // two blocks freed below, Box leaves only m_items in use once the list holds values.
    ReleaseItems();
    DsNest_Detach(this);
    MemFree(m_items);
    MemFree(m_numbers);
}

// Switches the list from doubles to full values, once and for good: no method here turns it back.
// It must run before anything but a bare number is stored and before a pointer to a slot is given
// out. Running out of memory is fatal, so callers need no failure path.
void CDS_List::Box()
{
    if (m_boxed)
        return;
    // The never-written slots stay as they are: they read as real 0.
    auto* items = static_cast<ScriptValue*>(
        MemReallocUncleared(nullptr, static_cast<size_t>(std::max(m_capacity, 1)) * sizeof(ScriptValue), __FILE__, __LINE__));
    if (items == nullptr)
        FatalOutOfMemory(static_cast<size_t>(m_capacity) * sizeof(ScriptValue));
    // The written mark is fixed before the switch, so slots that were written past the count are
    // converted too.
    m_written = WrittenEnd();
    for (int32_t i = 0; i < m_written; ++i)
        NumberAt(m_numbers, i, &items[i]);
    MemFree(m_numbers);
    m_numbers = nullptr;
    m_items = items;
    m_boxed = true;
    // The number limit equals the capacity while the list holds doubles and is 0 once it holds
    // values, so it has to change together with m_boxed.
    m_numberLimit = 0;
}

// Reads an item without boxing the list. For a list of doubles the result points into the caller's
// scratch value, so it lasts only until that scratch is used again; otherwise it points into the
// block and lasts until the block moves.
const ScriptValue* CDS_List::PeekItem(int32_t index, ScriptValue* scratch) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    return m_boxed ? &m_items[index] : NumberAt(m_numbers, index, scratch);
}

// Releases the items but leaves their bytes in the slots, so the caller must overwrite or free
// them straight afterwards, as Clear and the destructor do. Lists of doubles, and lists flagged as
// holding nothing to release, skip the whole walk.
void CDS_List::ReleaseItems()
{
    if (!m_mayRelease || !m_boxed)
        return;
    DsMutexGuard lock;
    for (int32_t i = 0; i < m_count; ++i) {
        ScriptValue& item = m_items[i];
        if ((item.kind & DS_MARKS) != 0) {
            DsNest_DestroyMarked(this, &item);
            // The marks are stripped once the nested structure is dealt with, so ReleaseValue sees
            // an ordinary kind.
            item.kind &= KIND_MASK;
        }
        ReleaseValue(&item);
    }
}

// Resizes whichever block is in use. On failure the capacity stays as it was and nothing is
// reported, which is why every caller that needs room tests m_capacity again.
void CDS_List::Reserve(int32_t capacity)
{
    // The new slots are left as they are: they read as real 0 through
    // WrittenEnd() until something is stored there.
    if (!m_boxed) {
        void* grown = MemReallocUncleared(m_numbers, static_cast<size_t>(capacity) * sizeof(double), __FILE__, __LINE__);
        if (grown == nullptr)
            return;
        m_numbers = static_cast<double*>(grown);
        m_capacity = capacity;
        m_numberLimit = capacity;
        return;
    }
    void* grown = MemReallocUncleared(m_items, static_cast<size_t>(capacity) * sizeof(ScriptValue), __FILE__, __LINE__);
    if (grown == nullptr)
        return;
    m_items = static_cast<ScriptValue*>(grown);
    m_capacity = capacity;
}

// Picks the new capacity as the largest of 16, twice the old one and the count asked for, then
// caps it. From 16 slots, an append leads to 32, while setting index 99 leads straight to 100.
// Because of the cap and possible allocation failure, the result can still be below `count`.
void CDS_List::Grow(int32_t count)
{
    // Doubling keeps appends at constant cost per item; the block never
    // passes what a 32-bit byte count of the memory manager can hold.
    constexpr int32_t kMostItems = 0x7FFFFFFF / static_cast<int32_t>(sizeof(ScriptValue));
    // Doubling is done in 64 bits, since twice a large capacity would overflow 32 bits before the
    // cap is applied.
    const int64_t doubled = std::max<int64_t>(16, static_cast<int64_t>(m_capacity) * 2);
    Reserve(static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(doubled, count), kMostItems)));
}

// Turns the untouched slots below `end` into real zeros before the count may cover them. With two
// items and nothing written beyond, a set at index 5 zeroes slots 2 to 5. Slots already below the
// mark keep what they hold.
void CDS_List::ZeroUpTo(int32_t end)
{
    m_written = WrittenEnd();
    for (int32_t i = m_written; i < end; ++i) {
        if (m_boxed)
            DsValue_SetZero(&m_items[i]);
        else
            m_numbers[i] = 0.0;
    }
    m_written = std::max(m_written, end);
}

// Appends one value, dropping it silently if no room can be found. Boxing comes before growing, so
// the growth applies to the block that will receive the value.
void CDS_List::AddSlow(const ScriptValue* value)
{
    if (!IsBareNumber(value))
        Box();
    if (m_count >= m_capacity)
        Grow(m_count + 1);
    if (m_count >= m_capacity)
        return;
    // The slot may be raw memory from an uncleared reallocation, so it is made a valid zero before
    // StoreItem works on it.
    ZeroUpTo(m_count + 1);
    if (m_boxed)
        StoreItem(m_count, value);
    else
        m_numbers[m_count] = value->real;
    ++m_count;
}

// Opens a gap at `index`, where an index equal to the count appends. Indexes outside 0 to the
// count are ignored, and so is the insert when memory runs out.
void CDS_List::Insert(int32_t index, const ScriptValue* value)
{
    if (index < 0 || index > m_count)
        return;
    if (!IsBareNumber(value))
        Box();
    if (m_count >= m_capacity)
        Grow(m_count + 1);
    if (m_count >= m_capacity)
        return;
    ZeroUpTo(m_count + 1);
    if (!m_boxed) {
        memmove(&m_numbers[index + 1], &m_numbers[index], static_cast<size_t>(m_count - index) * sizeof(double));
        m_numbers[index] = value->real;
        ++m_count;
        return;
    }
    memmove(static_cast<void*>(&m_items[index + 1]), &m_items[index], static_cast<size_t>(m_count - index) * sizeof(ScriptValue));
    // After the move this slot still holds the bytes now owned by its right-hand neighbour.
    // Without the reset, the store would act on a reference that belongs to the moved item.
    DsValue_SetZero(&m_items[index]);
    StoreItem(index, value);
    ++m_count;
}

// Writes at an index and, when it lies past the end, extends the list with zeros up to it: setting
// index 4 in a list of two leaves items 2 and 3 as zeros, or as whatever was kept below the
// written mark. The previous content of the slot goes to `out` when one is given.
void CDS_List::Set(int32_t index, const ScriptValue* value, ScriptValue* out)
{
    if (index < 0) {
        ReportError("DS_LIST index is negative (%d)\n", index);
        return;
    }
    if (!IsBareNumber(value))
        Box();
    if (index >= m_count) {
        const int32_t count = index + 1;
        if (count > m_capacity)
            Grow(count);
        if (count > m_capacity)
            return;
        ZeroUpTo(count);
        m_count = count;
    }
    if (!m_boxed) {
        if (out != nullptr) {
            // The old number is wrapped in a temporary value, and it must be copied out before the
            // double is overwritten below.
            ScriptValue old;
            DsValue_Store(out, PeekItem(index, &old));
        }
        m_numbers[index] = value->real;
        return;
    }
    if (out != nullptr)
        DsValue_Store(out, &m_items[index]);
    StoreItem(index, value);
}

// Changes an existing item only. Unlike Set it neither extends the list nor reports a bad index.
void CDS_List::Replace(int32_t index, const ScriptValue* value)
{
    if (index < 0 || index >= m_count)
        return;
    if (!IsBareNumber(value))
        Box();
    if (m_boxed)
        StoreItem(index, value);
    else
        m_numbers[index] = value->real;
}

void CDS_List::Delete(int32_t index)
{
    if (index < 0 || index >= m_count)
        return;
    // The mark is taken while the count still includes the item, so the slot vacated at the end,
    // which is zeroed below, goes on counting as written.
    m_written = WrittenEnd();
    if (!m_boxed) {
        memmove(&m_numbers[index], &m_numbers[index + 1], static_cast<size_t>(m_count - index - 1) * sizeof(double));
        m_numbers[m_count - 1] = 0.0;
        --m_count;
        return;
    }
    ReleaseValue(&m_items[index]);
    memmove(static_cast<void*>(&m_items[index]), &m_items[index + 1], static_cast<size_t>(m_count - index - 1) * sizeof(ScriptValue));
    // The last slot duplicates the bytes of the item moved down from it. Zeroing it leaves that
    // item with a single owner.
    DsValue_SetZero(&m_items[m_count - 1]);
    --m_count;
}

// Returns a pointer into the block, which is why the list has to be boxed first, even for a read.
// The pointer goes stale when the block is next reallocated; PeekItem reads without that cost.
ScriptValue* CDS_List::GetItem(int32_t index)
{
    if (index < 0 || index >= m_count)
        return nullptr;
    Box();
    return &m_items[index];
}

namespace {

#if defined(__x86_64__)
// The vector scan below reads items as raw 16-byte records with the payload first and the kind in
// the last four bytes, so a change of layout must stop the build.
static_assert(sizeof(ScriptValue) == 16 && offsetof(ScriptValue, kind) == 12, "payload, flags, kind");

// Steps over groups of eight items none of which may equal the number probe
// (see NextNumberCandidate) and returns the index of the first group that
// holds one (or of the last items, fewer than eight). Within a group,
// payloads are paired by unpacking and so are the flags and kind words, the
// kinds in their odd 32-bit lanes.
__attribute__((target("avx2"))) int32_t SkipFarNumbersAvx2(const ScriptValue* items, int32_t i, int32_t count,
                                                          double probe, double epsilon)
{
    const __m256d target = _mm256_set1_pd(probe);
    const __m256d within = _mm256_set1_pd(epsilon);
    // With every bit but the sign set, this mask turns a difference into its absolute value.
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(INT64_MAX));
    const __m256i number = _mm256_set1_epi32(KIND_NUMBER);
    for (; i + 8 <= count; i += 8) {
        const auto* at = reinterpret_cast<const __m256i*>(items + i);
        const __m256i a = _mm256_loadu_si256(at);
        const __m256i b = _mm256_loadu_si256(at + 1);
        const __m256i c = _mm256_loadu_si256(at + 2);
        const __m256i d = _mm256_loadu_si256(at + 3);
        // Unpacking gives the payloads of items 0, 2, 1 and 3. The mixed order does no harm,
        // because the group is only accepted or rejected as a whole.
        const __m256d near1 = _mm256_and_pd(_mm256_sub_pd(_mm256_castsi256_pd(_mm256_unpacklo_epi64(a, b)), target),
                                            magnitude);
        const __m256d near2 = _mm256_and_pd(_mm256_sub_pd(_mm256_castsi256_pd(_mm256_unpacklo_epi64(c, d)), target),
                                            magnitude);
        // The ordered comparison is false for a NaN, so neither a NaN item nor a NaN probe ever
        // counts as near.
        const __m256d nearby =
            _mm256_or_pd(_mm256_cmp_pd(near1, within, _CMP_LE_OQ), _mm256_cmp_pd(near2, within, _CMP_LE_OQ));
        const __m256i numbers = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_unpackhi_epi64(a, b), number),
                                                 _mm256_cmpeq_epi32(_mm256_unpackhi_epi64(c, d), number));
        // The mask 0xAA picks the four odd lanes, where the kinds sit. If all eight items are
        // plain numbers those bits are all set and the exclusive or gives 0; any other kind leaves
        // a bit and stops the scan.
        if ((_mm256_movemask_pd(nearby) | ((_mm256_movemask_ps(_mm256_castsi256_ps(numbers)) & 0xAA) ^ 0xAA)) != 0)
            break;
    }
    return i;
}

// The same over a list's block of numbers: the index of the first group of
// eight numbers holding one within epsilon of the probe (or of the last
// numbers, fewer than eight).
__attribute__((target("avx2"))) int32_t SkipFarDoublesAvx2(const double* numbers, int32_t i, int32_t count,
                                                          double probe, double epsilon)
{
    const __m256d target = _mm256_set1_pd(probe);
    const __m256d within = _mm256_set1_pd(epsilon);
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(INT64_MAX));
    for (; i + 8 <= count; i += 8) {
        const __m256d near1 = _mm256_and_pd(_mm256_sub_pd(_mm256_loadu_pd(numbers + i), target), magnitude);
        const __m256d near2 = _mm256_and_pd(_mm256_sub_pd(_mm256_loadu_pd(numbers + i + 4), target), magnitude);
        const __m256d nearby =
            _mm256_or_pd(_mm256_cmp_pd(near1, within, _CMP_LE_OQ), _mm256_cmp_pd(near2, within, _CMP_LE_OQ));
        if (_mm256_movemask_pd(nearby) != 0)
            break;
    }
    return i;
}

#endif

// The first index of a number within epsilon of the probe, or -1 (always for
// a NaN probe).
int32_t FindNearNumber(const double* numbers, int32_t count, double probe, double epsilon)
{
    int32_t i = 0;
#if defined(__x86_64__)
    // The processor is asked once and the answer kept. The scan only skips groups without a match,
    // so the plain loop below finds the exact index and handles the last few numbers, and gives
    // the same result on its own.
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide)
        i = SkipFarDoublesAvx2(numbers, i, count, probe, epsilon);
#endif
    for (; i < count; ++i)
        if (std::fabs(numbers[i] - probe) <= epsilon)
            return i;
    return -1;
}

// The first index from `from` on whose item may equal the number probe: a
// number within epsilon of it, or an item whose kind word is not exactly a
// number's (another kind, or a number carrying marks), which the general
// comparison decides; count when there is none. On a processor with AVX2,
// groups of items are tested side by side while none of them is such an
// item.
int32_t NextNumberCandidate(const ScriptValue* items, int32_t from, int32_t count, double probe, double epsilon)
{
    int32_t i = from;
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide)
        i = SkipFarNumbersAvx2(items, i, count, probe, epsilon);
#endif
    for (; i < count; ++i) {
        // The raw kind word is compared, marks included, so a marked number is returned as a
        // candidate even when it is far from the probe; FindIndex then tests its distance again.
        if (items[i].kind != KIND_NUMBER || std::fabs(items[i].real - probe) <= epsilon)
            return i;
    }
    return count;
}

}  // namespace

// Returns the lowest index holding an equal value, or -1. A numeric probe takes the fast scans,
// while any other probe compares item by item through PeekItem, so searching never boxes the list.
int32_t CDS_List::FindIndex(const ScriptValue* value) const
{
    // A number, the common probe: a number item equals it exactly when
    // within the epsilon (so a NaN, probe or item, equals no number), so the
    // scan compares the numbers in place and leaves only other kinds to the
    // general comparison.
    if (value->Kind() == KIND_NUMBER) {
        const double probe = value->real;
        const double epsilon = DsEpsilon;
        if (!m_boxed)
            return FindNearNumber(m_numbers, m_count, probe, epsilon);
        // A candidate may turn out not to match, so the search resumes at the slot after it until
        // the count comes back.
        for (int32_t i = NextNumberCandidate(m_items, 0, m_count, probe, epsilon); i < m_count;
             i = NextNumberCandidate(m_items, i + 1, m_count, probe, epsilon)) {
            const ScriptValue& item = m_items[i];
            if (item.Kind() == KIND_NUMBER) {
                if (std::fabs(item.real - probe) <= epsilon)
                    return i;
            } else if (DsValue_EqualMixed(&item, value)) {
                return i;
            }
        }
        return -1;
    }
    ScriptValue scratch;
    for (int32_t i = 0; i < m_count; ++i)
        if (DsValue_Equal(PeekItem(i, &scratch), value))
            return i;
    return -1;
}

namespace {

// True when CompareValues orders these items consistently, so that any
// stable sort puts them where the insertion sort would: numbers none of
// which is a NaN, with no two different ones within the epsilon of each
// other (then equal means the same number), or texts that are all present.
bool ItemsSortAsAnOrder(const ScriptValue* items, int32_t count)
{
    // Both possibilities are tracked in one pass, which ends early as soon as neither holds. A
    // list mixing numbers and texts therefore falls through to false.
    bool numbers = true;
    bool texts = true;
    for (int32_t i = 0; i < count && (numbers || texts); ++i) {
        const uint32_t kind = items[i].Kind();
        numbers = numbers && kind == KIND_NUMBER && !std::isnan(items[i].real);
        texts = texts && kind == KIND_STRING && StringValueText(&items[i]) != nullptr;
    }
    if (texts)
        return true;
    if (!numbers)
        return false;
    // A separate array is sorted, so the items themselves are not disturbed if the answer is no.
    // Having no memory for it also answers no, which just selects the slower sort.
    auto* sorted = static_cast<double*>(MEM_ALLOC(static_cast<size_t>(count) * sizeof(double)));
    if (sorted == nullptr)
        return false;
    for (int32_t i = 0; i < count; ++i)
        sorted[i] = items[i].real;
    std::sort(sorted, sorted + count);
    // Neighbours in numeric order decide it: when every two neighbours are
    // the same number or differ by more than the epsilon, so do any two.
    bool ordered = true;
    ScriptValue low;
    ScriptValue high;
    for (int32_t i = 1; i < count && ordered; ++i) {
        // Two different neighbours must compare as less, and the same pair swapped as greater. For
        // 1 and 1.000000005 the expected answer is -1, but they lie within the epsilon and compare
        // equal, so the items do not count as an order.
        const int expected = sorted[i - 1] < sorted[i] ? -1 : 0;
        NumberAt(sorted, i - 1, &low);
        NumberAt(sorted, i, &high);
        ordered = CompareValues(&low, &high, DsEpsilon, false) == expected &&
                  CompareValues(&high, &low, DsEpsilon, false) == -expected;
    }
    MemFree(sorted);
    return ordered;
}

// A stable merge sort: the right-hand item goes first only when the left one
// compares greater. Items move as plain bytes: no reference count changes.
// False when there is no room for its scratch block.
bool MergeSort(ScriptValue* items, int32_t count)
{
    auto* scratch = static_cast<ScriptValue*>(MEM_ALLOC(static_cast<size_t>(count) * sizeof(ScriptValue)));
    if (scratch == nullptr)
        return false;
    // Each pass merges runs from one block into the other and then swaps their roles. Nothing is
    // written to `items` before the scratch block exists, so a false result leaves the list as it
    // was.
    ScriptValue* from = items;
    ScriptValue* to = scratch;
    for (int32_t width = 1; width < count; width *= 2) {
        for (int32_t left = 0; left < count; left += 2 * width) {
            const int32_t middle = std::min(left + width, count);
            const int32_t end = std::min(left + 2 * width, count);
            int32_t i = left;
            int32_t j = middle;
            int32_t out = left;
            while (i < middle && j < end) {
                const bool rightFirst = CompareValues(&from[i], &from[j], DsEpsilon, false) > 0;
                memcpy(static_cast<void*>(&to[out++]), rightFirst ? &from[j++] : &from[i++], sizeof(ScriptValue));
            }
            // At most one of the two runs still has items here, so one of these two copies moves
            // nothing.
            memcpy(static_cast<void*>(&to[out]), &from[i], static_cast<size_t>(middle - i) * sizeof(ScriptValue));
            out += middle - i;
            memcpy(static_cast<void*>(&to[out]), &from[j], static_cast<size_t>(end - j) * sizeof(ScriptValue));
        }
        std::swap(from, to);
    }
    // After an odd number of passes the result lies in the scratch block. Five items take widths
    // 1, 2 and 4, three passes, so they are copied back.
    if (from != items)
        memcpy(static_cast<void*>(items), from, static_cast<size_t>(count) * sizeof(ScriptValue));
    MemFree(scratch);
    return true;
}

}  // namespace

// Sorts in place by the shared comparison. The fast route is taken only when it must give the same
// result as the insertion sort, including the order of equal items; otherwise the outcome depends
// on the exact sequence of comparisons and the slow loop runs.
void CDS_List::Sort(bool ascending)
{
    if (m_count < 2)
        return;
    Box();
    // Where the comparison is an order, the stable merge sort (its result
    // reversed for descending, which reverses equal items) gives the
    // insertion sort's order in n log n steps.
    if (ItemsSortAsAnOrder(m_items, m_count) && MergeSort(m_items, m_count)) {
        if (!ascending) {
            for (int32_t i = 0, j = m_count - 1; i < j; ++i, --j)
                SwapValues(&m_items[i], &m_items[j]);
        }
        return;
    }
    for (int32_t i = 1; i < m_count; ++i) {
        for (int32_t j = i; j > 0; --j) {
            // Ascending swaps while the left item is greater, so equal items stay put. Descending
            // swaps while the left item is not greater, so equal items end up reversed: two equal
            // items A, B become B, A. The reversed merge result above matches that.
            const bool greater = CompareValues(&m_items[j - 1], &m_items[j], DsEpsilon, false) > 0;
            if (greater != ascending)
                break;
            SwapValues(&m_items[j - 1], &m_items[j]);
        }
    }
}

// Makes eight random swaps per item, 80 for a list of ten. The count is held in 64 bits because
// eight times a large count does not fit in 32. Boxing is not needed, since swapping doubles works
// just as well.
void CDS_List::Shuffle()
{
    if (m_count <= 0)
        return;
    const int64_t rounds = static_cast<int64_t>(m_count) * 8;
    for (int64_t i = 0; i < rounds; ++i) {
        const int32_t a = Random_Below(m_count);
        const int32_t b = Random_Below(m_count);
        if (m_boxed)
            SwapValues(&m_items[a], &m_items[b]);
        else
            std::swap(m_numbers[a], m_numbers[b]);
    }
}

// Empties the list but keeps its block for reuse. The old slots are overwritten with undefined,
// which also gets rid of the references that ReleaseItems has just dropped.
void CDS_List::Clear()
{
    // The cleared items read as undefined later (a set past the end keeps
    // the slots below the written mark), which only values can hold.
    if (m_count > 0)
        Box();
    ReleaseItems();
    for (int32_t i = 0; i < m_count; ++i)
        SetValueUndefined(&m_items[i]);
    // The mark is recorded before the count falls to 0; otherwise a later set past the end would
    // turn the undefined slots into zeros.
    m_written = WrittenEnd();
    m_count = 0;
    // Every slot that held an item is now undefined, so there is nothing left that a later release
    // would have to visit.
    m_mayRelease = false;
}

void CDS_List::Copy(const CDS_List* source)
{
    // The source's whole block of slots, and as many of its items as the
    // destination could hold; the destination's own slots are released. A
    // list of numbers copied into one stays numbers.
    if (source == this)
        return;
    if (source == nullptr) {
        Clear();
        return;
    }
    // If either side holds values, the destination must hold values too. A boxed destination stays
    // boxed even when the source is a list of doubles.
    if (source->m_boxed || m_boxed) {
        Box();
        ReleaseRange(m_items, 0, m_count);
    }
    int32_t capacity = source->m_capacity;
    if (capacity > m_capacity) {
        Reserve(capacity);
        if (m_capacity < capacity)
            capacity = m_capacity;
    }
    // This can lower the capacity below the size of the block when the source is smaller, or when
    // growing failed and the copy is cut short.
    m_capacity = capacity;
    const int32_t written = std::min(source->WrittenEnd(), capacity);
    if (m_boxed) {
        ScriptValue number;
        for (int32_t i = 0; i < written; ++i) {
            // The slot may be uncleared memory, so it is made a plain zero before a value is
            // stored over it.
            DsValue_SetZero(&m_items[i]);
            DsValue_Store(&m_items[i], source->m_boxed ? &source->m_items[i] : NumberAt(source->m_numbers, i, &number));
        }
        m_mayRelease = source->m_mayRelease;
    } else {
        m_numberLimit = capacity;
        if (written > 0)
            memcpy(m_numbers, source->m_numbers, static_cast<size_t>(written) * sizeof(double));
    }
    m_written = written;
    m_count = std::min(source->m_count, capacity);
}

// A list of doubles holds no objects, so only a boxed one is walked.
void CDS_List::CollectObjects(GCGeneration* record) const
{
    if (m_boxed)
        CollectRange(m_items, m_count, record);
}

// ---------------------------------------------------------------------------
// Stack

CDS_Stack::~CDS_Stack()
{
    Clear();
}

// Adds room for 16 more slots when full, and drops the value when that fails. The target slot may
// still hold an earlier popped value, which the store replaces.
void CDS_Stack::Push(const ScriptValue* value)
{
    if (m_count >= m_capacity && GrowValues(m_items, m_count + 16))
        m_capacity = m_count + 16;
    if (m_count >= m_capacity)
        return;
    DsValue_Store(&m_items[m_count], value);
    ++m_count;
}

// Only lowers the count; the value stays in its slot. The returned pointer is therefore good until
// the next push or clear, and the caller does not own what it points to.
ScriptValue* CDS_Stack::Pop()
{
    if (m_count <= 0)
        return nullptr;
    --m_count;
    return &m_items[m_count];
}

ScriptValue* CDS_Stack::Top()
{
    return m_count > 0 ? &m_items[m_count - 1] : nullptr;
}

// Releases through the whole capacity and frees the block, so the stack can be filled again from
// nothing.
void CDS_Stack::Clear()
{
    // Popped items above count still hold their values.
    ReleaseRange(m_items, 0, m_capacity);
    MemFree(m_items);
    m_items = nullptr;
    m_count = 0;
    m_capacity = 0;
}

void CDS_Stack::Copy(const CDS_Stack* source)
{
    CopyCounted(this, source);
}

void CDS_Stack::CollectObjects(GCGeneration* record) const
{
    CollectRange(m_items, m_count, record);
}

// ---------------------------------------------------------------------------
// Queue

CDS_Queue::~CDS_Queue()
{
    Clear();
    MemFree(m_items);
}

// Items are appended at the tail index, and live ones run from m_head up to, but not including,
// m_tail. Growth looks at the tail alone, so slots freed at the front are only reused after
// Dequeue has compacted the block.
void CDS_Queue::Enqueue(const ScriptValue* value)
{
    if (m_tail >= m_capacity && GrowValues(m_items, m_tail + 16))
        m_capacity = m_tail + 16;
    if (m_tail >= m_capacity)
        return;
    DsValue_Store(&m_items[m_tail], value);
    ++m_tail;
}

// Advances the head and returns a pointer to the slot just passed, or null when the queue is
// empty. The slot keeps its value, so the pointer stays good until the queue is next changed.
ScriptValue* CDS_Queue::Dequeue()
{
    if (m_head == m_tail)
        return nullptr;
    ++m_head;
    ScriptValue* out = &m_items[m_head - 1];
    // Compaction copies at most head - 1 items, so the returned slot stays.
    if (m_head > 16 && m_head > m_tail / 2) {
        // Items are copied, not moved, so the old slots still hold their values until overwritten.
        // That is why clearing and collecting go through the whole capacity.
        for (int32_t i = m_head; i < m_tail; ++i)
            DsValue_Store(&m_items[i - m_head], &m_items[i]);
        m_tail -= m_head;
        m_head = 0;
    }
    return out;
}

ScriptValue* CDS_Queue::Head()
{
    return m_head == m_tail ? nullptr : &m_items[m_head];
}

ScriptValue* CDS_Queue::Tail()
{
    return m_head == m_tail ? nullptr : &m_items[m_tail - 1];
}

// Keeps the block but resets the capacity to 0, so the next Enqueue reallocates it. The destructor
// therefore has to free the block itself after calling this.
void CDS_Queue::Clear()
{
    ReleaseRange(m_items, 0, m_capacity);
    m_tail = 0;
    m_head = 0;
    m_capacity = 0;
}

void CDS_Queue::Copy(const CDS_Queue* source)
{
    if (source == this)
        return;
    if (source == nullptr) {
        Clear();
        return;
    }
    // A local capacity is used so that m_capacity still describes the old block if growing fails;
    // Clear needs it then. A partial copy is no use here, because the live items may lie in the
    // part that did not fit.
    int32_t capacity = m_capacity;
    CopyBlock(m_items, capacity, source->m_items, source->m_capacity);
    if (capacity != source->m_capacity) {  // out of memory: stay empty
        Clear();
        return;
    }
    m_capacity = capacity;
    m_tail = source->m_tail;
    m_head = source->m_head;
}

// Reports the slots outside head and tail as well, since those passed by Dequeue still hold values
// that the script may be reading through a returned pointer.
void CDS_Queue::CollectObjects(GCGeneration* record) const
{
    CollectRange(m_items, m_capacity, record);
}

// ---------------------------------------------------------------------------
// Priority queue

CDS_Priority::~CDS_Priority()
{
    Clear();
}

// Values and priorities live in two parallel blocks, where index i in one belongs to index i in
// the other. The capacity is raised only after both have grown, so it never exceeds the smaller
// block.
void CDS_Priority::Add(const ScriptValue* value, const ScriptValue* priority)
{
    if (m_count >= m_capacity) {
        if (!GrowValues(m_values, m_count + 16) || !GrowValues(m_priorities, m_count + 16))
            return;
        m_capacity = m_count + 16;
    }
    DsValue_Store(&m_values[m_count], value);
    DsValue_Store(&m_priorities[m_count], priority);
    ++m_count;
}

// Scans all priorities, as the items are kept unsorted. The comparison is strict, so among equal
// priorities the lowest index wins. Returns -1 when empty.
int32_t CDS_Priority::FindBest(bool max) const
{
    if (m_count <= 0)
        return -1;
    int32_t best = 0;
    for (int32_t i = 1; i < m_count; ++i) {
        const int c = CompareValues(&m_priorities[i], &m_priorities[best], DsEpsilon, false);
        if (max ? c > 0 : c < 0)
            best = i;
    }
    return best;
}

int32_t CDS_Priority::FindValue(const ScriptValue* value) const
{
    for (int32_t i = 0; i < m_count; ++i)
        if (DsValue_Equal(&m_values[i], value))
            return i;
    return -1;
}

// Fills the gap with the last pair instead of shifting, which changes the order of the rest.
// Removing index 0 from priorities 5, 3, 5 leaves 5, 3, with the third pair now first; ties are
// later settled by this new order. The index must be valid.
void CDS_Priority::RemoveAt(int32_t index)
{
    ReleaseValue(&m_values[index]);
    ReleaseValue(&m_priorities[index]);
    const int32_t last = m_count - 1;
    memcpy(static_cast<void*>(&m_values[index]), &m_values[last], sizeof(ScriptValue));
    memcpy(static_cast<void*>(&m_priorities[index]), &m_priorities[last], sizeof(ScriptValue));
    // The last pair now also lives at `index`, so its old slots are zeroed and the references keep
    // one owner.
    DsValue_SetZero(&m_values[last]);
    DsValue_SetZero(&m_priorities[last]);
    m_count = last;
}

// Affects only the first entry whose value matches; further equal values keep their priority. An
// unknown value is ignored.
void CDS_Priority::ChangePriority(const ScriptValue* value, const ScriptValue* priority)
{
    const int32_t i = FindValue(value);
    if (i >= 0)
        DsValue_Store(&m_priorities[i], priority);
}

void CDS_Priority::DeleteValue(const ScriptValue* value)
{
    const int32_t i = FindValue(value);
    if (i >= 0)
        RemoveAt(i);
}

// Moves the best value into `out`, which is left as real 0 when the queue is empty. The value must
// be stored before RemoveAt, which drops the queue's own reference.
void CDS_Priority::DeleteMax(ScriptValue* out)
{
    ReleaseValue(out);
    DsValue_SetZero(out);
    const int32_t i = FindBest(true);
    if (i < 0)
        return;
    DsValue_Store(out, &m_values[i]);
    RemoveAt(i);
}

void CDS_Priority::DeleteMin(ScriptValue* out)
{
    ReleaseValue(out);
    DsValue_SetZero(out);
    const int32_t i = FindBest(false);
    if (i < 0)
        return;
    DsValue_Store(out, &m_values[i]);
    RemoveAt(i);
}

// Returns a pointer into the value block, which a later add, delete or clear can move, change or
// free.
ScriptValue* CDS_Priority::FindMax()
{
    const int32_t i = FindBest(true);
    return i < 0 ? nullptr : &m_values[i];
}

ScriptValue* CDS_Priority::FindMin()
{
    const int32_t i = FindBest(false);
    return i < 0 ? nullptr : &m_values[i];
}

ScriptValue* CDS_Priority::FindPriority(const ScriptValue* value)
{
    const int32_t i = FindValue(value);
    return i < 0 ? nullptr : &m_priorities[i];
}

void CDS_Priority::Clear()
{
    ReleaseRange(m_values, 0, m_capacity);
    ReleaseRange(m_priorities, 0, m_capacity);
    MemFree(m_values);
    MemFree(m_priorities);
    m_values = nullptr;
    m_priorities = nullptr;
    m_count = 0;
    m_capacity = 0;
}

// Starts from an empty queue, and a null source leaves it empty. If either block cannot grow, the
// capacity stays 0 and nothing is copied.
void CDS_Priority::Copy(const CDS_Priority* source)
{
    if (source == this)
        return;
    Clear();
    if (source == nullptr || source->m_capacity == 0)
        return;
    if (!GrowValues(m_values, source->m_capacity) || !GrowValues(m_priorities, source->m_capacity))
        return;
    m_capacity = source->m_capacity;
    for (int32_t i = 0; i < m_capacity; ++i) {
        DsValue_Store(&m_values[i], &source->m_values[i]);
        DsValue_Store(&m_priorities[i], &source->m_priorities[i]);
    }
    m_count = source->m_count;
}

void CDS_Priority::CollectObjects(GCGeneration* record) const
{
    CollectRange(m_values, m_capacity, record);
    CollectRange(m_priorities, m_capacity, record);
}

// ---------------------------------------------------------------------------
// Map

uint32_t DsMap_HashKey(const ScriptValue* key)
{
    double real;
    // Keys that may compare equal across kinds need the same hash. Integers and booleans are
    // therefore hashed as doubles: the integer 5 and the number 5.0 give the same bytes and meet
    // in the same group.
    switch (key->Kind()) {
    case KIND_NUMBER:
        // The exact bits are hashed, so the epsilon of the later comparison does not reach across
        // hashes: 1 and 1.000000001 normally end up as two separate keys.
        return CRC32_Update(&key->real, 8);
    case KIND_STRING: {
        if (key->str == nullptr || key->str->Text() == nullptr)
            return CRC32_Update(nullptr, 0);
        return CRC32_Update(key->str->Text(), static_cast<int32_t>(strlen(key->str->Text())));
    }
    case KIND_ARRAY:
    case KIND_PTR:
    case KIND_VEC3:
    case KIND_OBJECT:
    case KIND_VEC4:
    case KIND_VEC44:
    case KIND_ACCESSOR:
        // The eight payload bytes are hashed as they are, not the contents behind them.
        return CRC32_Update(&key->bits, 8);
    case KIND_UNDEFINED:
    case KIND_UNSET:
        return 0;
    case KIND_INT32:
        real = key->i32;
        break;
    case KIND_INT64:
        real = static_cast<double>(key->i64);
        break;
    case KIND_BOOL:
        real = key->real;
        break;
    default:
        real = 0.0;
        break;
    }
    return CRC32_Update(&real, 8);
}

static_assert(sizeof(CDS_MapNode) == 64, "a map node fills one 64-byte cell");

// A block of nodes: this header, then `size` nodes. Every node of an older
// block was handed out; the newest hands out its first m_blockUsed. A node
// given back points its `previous` at itself.
struct CDS_Map::NodeBlock {
    NodeBlock* older;
    int64_t size;
};

namespace {

// Blocks hold 8 nodes at first, then 16, 32 and so on up to 4096, so small maps stay small and
// large ones need few allocations.
constexpr int32_t kFirstNodeBlock = 8;
constexpr int32_t kLargestNodeBlock = 4096;

CDS_MapNode* BlockNodes(void* block)
{
    // The offset of 16 must match the size of the block header; NewNode checks that when the code
    // is built.
    return reinterpret_cast<CDS_MapNode*>(static_cast<char*>(block) + 16);
}

// Works because AppendHashed links a node it keeps to a different node or to null, so pointing at
// itself can only mean given back.
bool NodeIsFree(const CDS_MapNode* node)
{
    return node->previous == node;
}

}  // namespace

// Takes a returned node first, then the next unused one of the newest block, then a new block of
// twice the size. The node's fields are not initialised, and a reused node still carries its free
// mark, so the caller must link it or give it back.
CDS_MapNode* CDS_Map::NewNode()
{
    static_assert(sizeof(NodeBlock) == 16, "nodes start 16 bytes into a block");
    if (CDS_MapNode* node = m_freeNodes) {
        m_freeNodes = node->next;
        return node;
    }
    if (m_blocks == nullptr || m_blockUsed == m_blockSize) {
        const int32_t size = m_blocks == nullptr ? kFirstNodeBlock : std::min(m_blockSize * 2, kLargestNodeBlock);
        auto* block = static_cast<NodeBlock*>(MEM_ALLOC(16 + static_cast<size_t>(size) * sizeof(CDS_MapNode)));
        if (block == nullptr)
            return nullptr;
        block->older = m_blocks;
        block->size = size;
        m_blocks = block;
        m_blockSize = size;
        m_blockUsed = 0;
    }
    return &BlockNodes(m_blocks)[m_blockUsed++];
}

// The caller must already have taken the node out of its chain and the index and released its
// values, since both links are overwritten here.
void CDS_Map::FreeNode(CDS_MapNode* node)
{
    node->previous = node;
    node->next = m_freeNodes;
    m_freeNodes = node;
}

CDS_Map::CDS_Map(int32_t bucketCount)
{
    // A power of two of at least 1, so hash & mask always names a bucket.
    int32_t n = 1;
    // Rounds up to a power of two and stops at 16777216: a request for 100 gives 128 buckets and a
    // mask of 127. The number of buckets never changes afterwards; the index is what grows with
    // the map.
    while (n < bucketCount && n < (1 << 24))
        n <<= 1;
    m_mask = n - 1;
    m_buckets = static_cast<CDS_MapBucket*>(MEM_ALLOC_CLEAR(static_cast<size_t>(n) * sizeof(CDS_MapBucket)));
    if (m_buckets == nullptr) {
        m_mask = 0;
        // Without memory the map falls back to one static bucket. The mask of 0 then sends every
        // hash there, and the destructor's ownership test keeps that bucket from being freed.
        static CDS_MapBucket s_none;
        m_buckets = &s_none;
    }
}

CDS_Map::~CDS_Map()
{
    Clear();
    DsNest_Detach(this);
    if (MemIsOwned(m_buckets))
        MemFree(m_buckets);
    MemFree(m_index);
}

namespace {

// The index's home slot of a hash: Fibonacci hashing spreads hashes whose
// low bits agree over the whole table.
uint32_t IndexSlot(uint32_t hash, int32_t shift)
{
    // The shift keeps the top bits of the product, 4 of them for 16 slots with a shift of 28. A
    // shift of 32 is undefined in C++ for a 32-bit value, hence the test.
    return shift >= 32 ? 0 : (hash * 0x9E3779B1u) >> shift;
}

}  // namespace

// Returns the first node of the group with this hash, or null. Probing goes slot by slot and ends
// at an empty one, so the index must always keep at least one slot free.
CDS_MapNode* CDS_Map::IndexFind(uint32_t hash) const
{
    if (m_index == nullptr)
        return nullptr;
    const uint32_t mask = static_cast<uint32_t>(m_indexMask);
    for (uint32_t slot = IndexSlot(hash, m_indexShift);; slot = (slot + 1) & mask) {
        const CDS_MapIndexSlot& entry = m_index[slot];
        if (entry.head == nullptr || entry.hash == hash)
            return entry.head;
    }
}

// Puts a group's first node in the first free slot from its home.
void CDS_Map::IndexPlace(CDS_MapNode* head)
{
    const uint32_t mask = static_cast<uint32_t>(m_indexMask);
    uint32_t slot = IndexSlot(head->hash, m_indexShift);
    while (m_index[slot].head != nullptr)
        slot = (slot + 1) & mask;
    m_index[slot] = {head->hash, head};
}

// Doubles the index, starting at 16 slots, and places every group again because its home slot
// depends on the size. Whole groups move through their first node, so the sameHash chains are
// untouched. On failure the old index remains usable.
bool CDS_Map::IndexGrow()
{
    const int32_t oldCapacity = m_indexMask + 1;
    if (oldCapacity >= (1 << 30))
        return false;
    const int32_t capacity = oldCapacity > 0 ? oldCapacity * 2 : 16;
    auto* grown = static_cast<CDS_MapIndexSlot*>(
        MEM_ALLOC_CLEAR(static_cast<size_t>(capacity) * sizeof(CDS_MapIndexSlot)));
    if (grown == nullptr)
        return false;
    CDS_MapIndexSlot* old = m_index;
    m_index = grown;
    m_indexMask = capacity - 1;
    m_indexShift = 32 - std::countr_zero(static_cast<uint32_t>(capacity));
    for (int32_t i = 0; i < oldCapacity; ++i) {
        if (old[i].head != nullptr)
            IndexPlace(old[i].head);
    }
    MemFree(old);
    return true;
}

// Joins a node to the group of its hash, or opens a new group. Later nodes go to the end of the
// chain, so look-ups meet the oldest of several equal keys first. Fails only when a new group
// finds no room.
bool CDS_Map::IndexAdd(CDS_MapNode* node)
{
    node->sameHash = nullptr;
    if (CDS_MapNode* last = IndexFind(node->hash)) {
        while (last->sameHash != nullptr)
            last = last->sameHash;
        last->sameHash = node;
        return true;
    }
    // Grown at half full, so probes stay short and a free slot always ends
    // them; a table that cannot grow takes groups while it has two free.
    if ((m_indexGroups + 1) * 2 > m_indexMask + 1 && !IndexGrow() && m_indexGroups + 2 > m_indexMask + 1)
        return false;
    IndexPlace(node);
    ++m_indexGroups;
    return true;
}

void CDS_Map::IndexRemove(CDS_MapNode* node)
{
    if (m_index == nullptr)
        return;
    const uint32_t mask = static_cast<uint32_t>(m_indexMask);
    uint32_t slot = IndexSlot(node->hash, m_indexShift);
    while (m_index[slot].head != nullptr && m_index[slot].hash != node->hash)
        slot = (slot + 1) & mask;
    CDS_MapNode* head = m_index[slot].head;
    if (head == nullptr)
        return;
    if (head != node) {
        // The node is inside the chain rather than at its head, so it is unhooked there and the
        // index slot stays as it is.
        while (head->sameHash != nullptr && head->sameHash != node)
            head = head->sameHash;
        if (head->sameHash == node)
            head->sameHash = node->sameHash;
        return;
    }
    if (node->sameHash != nullptr) {
        m_index[slot].head = node->sameHash;
        return;
    }
    // The group goes: later slots of the probe run move back into the hole
    // when their home allows, so no look-up stops early at it.
    --m_indexGroups;
    uint32_t hole = slot;
    for (uint32_t next = (hole + 1) & mask; m_index[next].head != nullptr; next = (next + 1) & mask) {
        const uint32_t home = IndexSlot(m_index[next].hash, m_indexShift);
        // Distances are taken modulo the size, so runs may wrap round the end. An entry may move
        // if its home is no later than the hole: with the hole at 3, an entry at 4 with home 2
        // moves (2 >= 1), but one with home 4 stays (0 >= 1 fails), as a probe for it would start
        // past the hole.
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            m_index[hole] = m_index[next];
            hole = next;
        }
    }
    m_index[hole] = {0, nullptr};
}

// The hash must come from DsMap_HashKey for this very key. Different keys can share a hash, so
// each node of the group is compared in full.
CDS_MapNode* CDS_Map::FindNode(const ScriptValue* key, uint32_t hash) const
{
    for (CDS_MapNode* node = IndexFind(hash); node != nullptr; node = node->sameHash) {
        if (OrderValues(&node->entry.key, key, DsEpsilon) == 0)
            return node;
    }
    return nullptr;
}

CDS_MapNode* CDS_Map::FindNode(const ScriptValue* key) const
{
    return FindNode(key, DsMap_HashKey(key));
}

CDS_MapEntry* CDS_Map::Find(const ScriptValue* key) const
{
    CDS_MapNode* node = FindNode(key);
    return node == nullptr ? nullptr : &node->entry;
}

// Adds an entry without looking for an equal key. Callers must know that the key is new or accept
// a duplicate, which stays hidden behind the older entry in look-ups.
void CDS_Map::Append(const ScriptValue* key, const ScriptValue* value)
{
    AppendHashed(key, value, DsMap_HashKey(key));
}

void CDS_Map::AppendHashed(const ScriptValue* key, const ScriptValue* value, uint32_t hash)
{
    CDS_MapNode* node = NewNode();
    if (node == nullptr)
        return;
    node->hash = hash;
    // The index comes first because it can fail. At this point the node holds no values and is in
    // no chain, so giving it back is all the undoing needed.
    if (!IndexAdd(node)) {
        FreeNode(node);
        return;
    }
    // The node's memory is uncleared or left over from a deleted entry, so both values are zeroed
    // before anything is stored over them.
    DsValue_SetZero(&node->entry.key);
    DsValue_SetZero(&node->entry.value);
    StoreEntryValue(&node->entry.key, key);
    StoreEntryValue(&node->entry.value, value);
    // Linking at the end of the bucket keeps entries in insertion order there. Traversal follows
    // bucket order, then this chain order, and not the order in which the map as a whole was
    // filled.
    CDS_MapBucket& bucket = m_buckets[hash & static_cast<uint32_t>(m_mask)];
    node->previous = bucket.last;
    node->next = nullptr;
    if (bucket.last != nullptr)
        bucket.last->next = node;
    else
        bucket.first = node;
    bucket.last = node;
    ++m_count;
}

bool CDS_Map::Add(const ScriptValue* key, const ScriptValue* value)
{
    const uint32_t hash = DsMap_HashKey(key);
    if (FindNode(key, hash) != nullptr)
        return false;
    AppendHashed(key, value, hash);
    return true;
}

// Builds temporary values for the key and for either the text or, when the text is null, the
// number. A null key becomes the empty string. The map stores its own copies, so the temporaries
// are released whether or not the entry was added.
bool CDS_Map::AddStringKey(const char* key, double real, const char* text)
{
    ScriptValue k;
    MakeStringValue(&k, key != nullptr ? key : "");
    ScriptValue v;
    if (text != nullptr) {
        MakeStringValue(&v, text);
    } else {
        DsValue_SetZero(&v);
        v.real = real;
    }
    const bool added = Add(&k, &v);
    ReleaseValue(&k);
    ReleaseValue(&v);
    return added;
}

// Writes an entry and reports through `out`: the previous value when the key existed, but the new
// value itself when it did not. An existing entry takes over the new key as well; its hash is the
// same, so it stays in its chain.
void CDS_Map::Set(const ScriptValue* key, const ScriptValue* value, ScriptValue* out)
{
    const uint32_t hash = DsMap_HashKey(key);
    CDS_MapNode* node = FindNode(key, hash);
    if (node == nullptr) {
        if (out != nullptr)
            DsValue_Store(out, value);
        AppendHashed(key, value, hash);
        return;
    }
    // Read before the stores below replace the old value.
    if (out != nullptr)
        DsValue_Store(out, &node->entry.value);
    StoreEntryValue(&node->entry.key, key);
    StoreEntryValue(&node->entry.value, value);
}

// Returns whether the key was already there, adding the entry if not. Unlike Set, it leaves the
// stored key as it is.
bool CDS_Map::Replace(const ScriptValue* key, const ScriptValue* value)
{
    const uint32_t hash = DsMap_HashKey(key);
    CDS_MapNode* node = FindNode(key, hash);
    if (node == nullptr) {
        AppendHashed(key, value, hash);
        return false;
    }
    StoreEntryValue(&node->entry.value, value);
    return true;
}

// Takes a node out of the index and its bucket chain but releases nothing. The node's own links
// stay readable until FreeNode overwrites them.
void CDS_Map::Unlink(CDS_MapNode* node)
{
    IndexRemove(node);
    CDS_MapBucket& bucket = m_buckets[node->hash & static_cast<uint32_t>(m_mask)];
    if (node->previous != nullptr)
        node->previous->next = node->next;
    else
        bucket.first = node->next;
    if (node->next != nullptr)
        node->next->previous = node->previous;
    else
        bucket.last = node->previous;
    --m_count;
}

void CDS_Map::Delete(const ScriptValue* key)
{
    CDS_MapNode* node = FindNode(key);
    if (node == nullptr)
        return;
    Unlink(node);
    ReleaseValue(&node->entry.key);
    ReleaseValue(&node->entry.value);
    FreeNode(node);
}

CDS_MapNode* CDS_Map::FirstNode() const
{
    for (int32_t b = 0; b <= m_mask; ++b)
        if (m_buckets[b].first != nullptr)
            return m_buckets[b].first;
    return nullptr;
}

CDS_MapNode* CDS_Map::LastNode() const
{
    for (int32_t b = m_mask; b >= 0; --b)
        if (m_buckets[b].last != nullptr)
            return m_buckets[b].last;
    return nullptr;
}

// Follows the chain, then looks for the next bucket in use, which the node's stored hash locates
// without any search. A full walk over a sparse map therefore also passes its empty buckets.
CDS_MapNode* CDS_Map::NextNode(const CDS_MapNode* node) const
{
    if (node->next != nullptr)
        return node->next;
    for (int32_t b = static_cast<int32_t>(node->hash & static_cast<uint32_t>(m_mask)) + 1; b <= m_mask; ++b)
        if (m_buckets[b].first != nullptr)
            return m_buckets[b].first;
    return nullptr;
}

CDS_MapNode* CDS_Map::PreviousNode(const CDS_MapNode* node) const
{
    if (node->previous != nullptr)
        return node->previous;
    for (int32_t b = static_cast<int32_t>(node->hash & static_cast<uint32_t>(m_mask)) - 1; b >= 0; --b)
        if (m_buckets[b].last != nullptr)
            return m_buckets[b].last;
    return nullptr;
}

ScriptValue* CDS_Map::FindFirst() const
{
    CDS_MapNode* node = FirstNode();
    return node == nullptr ? nullptr : &node->entry.key;
}

ScriptValue* CDS_Map::FindLast() const
{
    CDS_MapNode* node = LastNode();
    return node == nullptr ? nullptr : &node->entry.key;
}

// Looks the key up and steps on from it, so nothing has to be remembered between calls. The given
// key must still be in the map: once it is deleted the walk cannot go on from it and null comes
// back.
ScriptValue* CDS_Map::FindNext(const ScriptValue* key) const
{
    CDS_MapNode* node = FindNode(key);
    if (node == nullptr)
        return nullptr;
    node = NextNode(node);
    return node == nullptr ? nullptr : &node->entry.key;
}

ScriptValue* CDS_Map::FindPrevious(const ScriptValue* key) const
{
    CDS_MapNode* node = FindNode(key);
    if (node == nullptr)
        return nullptr;
    node = PreviousNode(node);
    return node == nullptr ? nullptr : &node->entry.key;
}

// Frees all nodes block by block and resets the map to empty, keeping the bucket array and the
// index memory for reuse. It ignores marks, so Clear has to handle marked values beforehand.
void CDS_Map::FreeEntries()
{
    // The blocks are walked in memory order, not chain by chain: a chain's
    // nodes lie anywhere in them.
    for (NodeBlock* block = m_blocks; block != nullptr;) {
        NodeBlock* older = block->older;
        if (m_mayRelease) {
            // The newest block is usually only partly handed out, and the nodes past m_blockUsed
            // are raw memory that must not be read. Older blocks were used up before a newer one
            // was made.
            const int64_t used = block == m_blocks ? m_blockUsed : block->size;
            CDS_MapNode* nodes = BlockNodes(block);
            for (int64_t i = 0; i < used; ++i) {
                if (!NodeIsFree(&nodes[i])) {
                    ReleaseValue(&nodes[i].entry.key);
                    ReleaseValue(&nodes[i].entry.value);
                }
            }
        }
        MemFree(block);
        block = older;
    }
    m_blocks = nullptr;
    m_freeNodes = nullptr;
    m_blockUsed = 0;
    m_blockSize = 0;
    m_mayRelease = false;
    // The chains and index slots pointed into the blocks just freed, so both tables are wiped
    // before any look-up can follow them.
    memset(static_cast<void*>(m_buckets), 0, static_cast<size_t>(m_mask + 1) * sizeof(CDS_MapBucket));
    m_count = 0;
    if (m_index != nullptr)
        memset(static_cast<void*>(m_index), 0, static_cast<size_t>(m_indexMask + 1) * sizeof(CDS_MapIndexSlot));
    m_indexGroups = 0;
}

// Marked values are dealt with first, while the chains can still be walked, and under the lock;
// only then do the nodes go. A map flagged as holding nothing to release skips that walk.
void CDS_Map::Clear()
{
    if (m_mayRelease) {
        DsMutexGuard lock;
        for (CDS_MapNode* node = FirstNode(); node != nullptr; node = NextNode(node)) {
            if ((node->entry.value.kind & DS_MARKS) != 0)
                DsNest_DestroyMarked(this, &node->entry.value);
        }
    }
    FreeEntries();
}

void CDS_Map::Copy(const CDS_Map* source)
{
    if (source == this)
        return;
    FreeEntries();
    if (source == nullptr)
        return;
    // Entries are appended in the source's traversal order without a duplicate check. The
    // destination keeps its own number of buckets, so its traversal order may differ from the
    // source's.
    for (CDS_MapNode* node = source->FirstNode(); node != nullptr; node = source->NextNode(node))
        Append(&node->entry.key, &node->entry.value);
}

void CDS_Map::CollectObjects(GCGeneration* record) const
{
    for (CDS_MapNode* node = FirstNode(); node != nullptr; node = NextNode(node)) {
        GC_PushValueObject(&node->entry.key, record);
        GC_PushValueObject(&node->entry.value, record);
    }
}

// ---------------------------------------------------------------------------
// Grid

namespace {

// The most cells a grid may hold: 2 GiB of values.
constexpr int64_t kMaxGridCells = int64_t{1} << 27;

struct Range {
    int32_t x0, x1, y0, y1;
};

// Accepts the corners in either order and includes both. In a grid of width 5, columns 7 and 3
// become 3 to 4. A region fully outside gives a start past its end, for example 7 to 4, so the
// loops run zero times.
Range RegionRange(int32_t width, int32_t height, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return {std::max(0, std::min(x1, x2)), std::min(width - 1, std::max(x1, x2)), std::max(0, std::min(y1, y2)),
            std::min(height - 1, std::max(y1, y2))};
}

// The clamped cell range a disk can touch; empty (x0 > x1) for NaN input.
Range DiskRange(int32_t width, int32_t height, double cx, double cy, double r)
{
    // Everything is clamped while still a double, so huge or infinite input never reaches the
    // conversion to int32_t. A centre of 2.5 with radius 1 covers columns 1 to 4 before the exact
    // test by InDisk.
    const double x0 = std::max(0.0, std::floor(cx - r));
    const double x1 = std::min(width - 1.0, std::ceil(cx + r));
    const double y0 = std::max(0.0, std::floor(cy - r));
    const double y1 = std::min(height - 1.0, std::ceil(cy + r));
    if (!(x0 <= x1) || !(y0 <= y1))
        return {0, -1, 0, -1};
    return {static_cast<int32_t>(x0), static_cast<int32_t>(x1), static_cast<int32_t>(y0), static_cast<int32_t>(y1)};
}

// Measures from the cell's integer position, with the rim included. Around (2, 2) with radius 1,
// the centre and its four direct neighbours are inside, while (3, 3) has a squared distance of 2
// and is not. NaN input fails the comparison for every cell.
bool InDisk(int32_t x, int32_t y, double cx, double cy, double r)
{
    const double dx = x - cx;
    const double dy = y - cy;
    return r * r >= dx * dx + dy * dy;
}

// Visits the cells of a region, x-major; fn returns false to stop.
template <typename Grid, typename Fn>
void ForRegion(Grid* grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Fn fn)
{
    const Range r = RegionRange(grid->Width(), grid->Height(), x1, y1, x2, y2);
    for (int32_t x = r.x0; x <= r.x1; ++x)
        for (int32_t y = r.y0; y <= r.y1; ++y)
            if (!fn(x, y, grid->Cell(x, y)))
                return;
}

template <typename Grid, typename Fn>
void ForDisk(Grid* grid, double cx, double cy, double radius, Fn fn)
{
    const Range r = DiskRange(grid->Width(), grid->Height(), cx, cy, radius);
    for (int32_t x = r.x0; x <= r.x1; ++x)
        for (int32_t y = r.y0; y <= r.y1; ++y)
            if (InDisk(x, y, cx, cy, radius) && !fn(x, y, grid->Cell(x, y)))
                return;
}

// The best cell by CompareValues (sign +1 max, -1 min); warns once when
// strings and other values were mixed while checks are on.
struct BestCell {
    const ScriptValue* best = nullptr;
    bool mixed = false;
    int sign;
    explicit BestCell(int s) : sign(s) {}
    bool Visit(const ScriptValue* cell)
    {
        if (best == nullptr) {
            best = cell;
            return true;
        }
        if ((best->Kind() == KIND_STRING) != (cell->Kind() == KIND_STRING))
            mixed = true;
        // The product is negative when the new cell beats the current best in the wanted
        // direction. A tie keeps the earlier cell, which is the one visited first.
        if (CompareValues(best, cell, DsEpsilon, false) * sign < 0)
            best = cell;
        return true;
    }
    void Finish(ScriptValue* out, const char* name)
    {
        // If no cell was visited, `out` is left exactly as the caller passed it.
        if (best != nullptr)
            DsValue_Store(out, best);
        if (mixed && BuiltinChecks)
            ReleaseConsole->Output("Warning:: %s called on grid with mix of strings and numerical values\n", name);
    }
};

double CellNumber(const ScriptValue* v)
{
    return v->kind == KIND_NUMBER ? v->real : ValueToReal(v);
}

}  // namespace

CDS_Grid::CDS_Grid(int32_t width, int32_t height)
{
    Allocate(width, height);
}

CDS_Grid::~CDS_Grid()
{
    Allocate(0, 0);
}

// Sets the size and makes every cell real 0, discarding the old contents. Sizes are checked first,
// so a refused one changes nothing; if the allocation fails, the old size remains but its cells
// have already been reset.
bool CDS_Grid::Allocate(int32_t width, int32_t height)
{
    // The product is taken in 64 bits, as two 32-bit sides can overflow. The signs are tested
    // separately because two negative sides give a positive product.
    const int64_t cells = static_cast<int64_t>(width) * height;
    if (width < 0 || height < 0 || cells > kMaxGridCells)
        return false;
    ReleaseRange(m_cells, 0, m_width * m_height);
    if (cells == 0) {
        // A grid with no cells is 0 x 0: a zero side must not leave the other
        // side for every walk over the columns or rows to count through.
        width = 0;
        height = 0;
        MemFree(m_cells);
        m_cells = nullptr;
    } else {
        if (!GrowValues(m_cells, static_cast<int32_t>(cells)))
            return false;
        for (int64_t i = 0; i < cells; ++i)
            DsValue_SetZero(&m_cells[i]);
    }
    m_width = width;
    m_height = height;
    return true;
}

// Keeps the cells common to the old and new size and fills the rest with zeros. Cells are stored
// row by row, so a new width moves nearly all of them, and a fresh block is needed. The old block
// stays untouched until the new one has been obtained.
bool CDS_Grid::Resize(int32_t width, int32_t height)
{
    const int64_t cells = static_cast<int64_t>(width) * height;
    if (width < 0 || height < 0 || cells > kMaxGridCells)
        return false;
    ScriptValue* block = nullptr;
    if (cells > 0) {
        block = static_cast<ScriptValue*>(MEM_ALLOC_CLEAR(static_cast<size_t>(cells) * sizeof(ScriptValue)));
        if (block == nullptr)
            return false;
    } else {
        width = 0;
        height = 0;
    }
    const int32_t w = std::min(width, m_width);
    const int32_t h = std::min(height, m_height);
    // The new block is addressed with the new width and Cell still with the old one, so the
    // members must not change before this copy is done.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            DsValue_Store(&block[x + y * width], Cell(x, y));
    ReleaseRange(m_cells, 0, m_width * m_height);
    MemFree(m_cells);
    m_cells = block;
    m_width = width;
    m_height = height;
    return true;
}

void CDS_Grid::SetCell(int32_t x, int32_t y, const ScriptValue* value)
{
    DsValue_Store(Cell(x, y), value);
}

void CDS_Grid::Clear(const ScriptValue* value)
{
    const int32_t n = m_width * m_height;
    for (int32_t i = 0; i < n; ++i)
        DsValue_Store(&m_cells[i], value);
}

// A null source leaves the grid as it is, whereas the other containers here empty themselves.
void CDS_Grid::Copy(const CDS_Grid* source)
{
    if (source == this || source == nullptr)
        return;
    if (!Allocate(source->m_width, source->m_height))
        return;
    const int32_t n = m_width * m_height;
    for (int32_t i = 0; i < n; ++i)
        DsValue_Store(&m_cells[i], &source->m_cells[i]);
}

// Combines a value into a cell. Adding joins two texts, replaces the cell when just one side is
// text, and otherwise sums: "ab" and "cd" give "abcd", 5 and "x" give "x", 5 and 2 give 7.
// Multiplying leaves the cell alone if either side is text. Unknown operations do nothing.
void CDS_Grid::ApplyCellOp(int32_t op, ScriptValue* cell, const ScriptValue* value)
{
    switch (op) {
    case DS_GRID_SET:
        DsValue_Store(cell, value);
        break;
    case DS_GRID_ADD: {
        const bool cellText = cell->kind == KIND_STRING;
        const bool valueText = value->kind == KIND_STRING;
        if (cellText && valueText) {
            // The text is joined in a local buffer, because the cell's own text is one of the
            // inputs and is replaced afterwards. Results longer than 1023 bytes are cut.
            char joined[1024];
            const char* a = StringValueText(cell);
            const char* b = StringValueText(value);
            snprintf(joined, sizeof joined, "%s%s", a != nullptr ? a : "", b != nullptr ? b : "");
            SetStringValue(cell, joined);
        } else if (cellText || valueText) {
            DsValue_Store(cell, value);
        } else {
            Result_SetReal(cell, CellNumber(cell) + CellNumber(value));
        }
        break;
    }
    case DS_GRID_MULTIPLY:
        if (cell->Kind() == KIND_STRING || value->Kind() == KIND_STRING)
            break;
        Result_SetReal(cell, CellNumber(cell) * CellNumber(value));
        break;
    default:
        break;
    }
}

void CDS_Grid::AddCell(int32_t id, int32_t op, int32_t x, int32_t y, const ScriptValue* value)
{
    if (!Contains(x, y)) {
        ReleaseConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", id, x, y, m_width,
                               m_height);
        return;
    }
    ApplyCellOp(op, Cell(x, y), value);
}

void CDS_Grid::ApplyRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const ScriptValue* value)
{
    ForRegion(this, x1, y1, x2, y2, [&](int32_t, int32_t, ScriptValue* cell) {
        ApplyCellOp(op, cell, value);
        return true;
    });
}

void CDS_Grid::ApplyDisk(int32_t op, double cx, double cy, double r, const ScriptValue* value)
{
    ForDisk(this, cx, cy, r, [&](int32_t, int32_t, ScriptValue* cell) {
        ApplyCellOp(op, cell, value);
        return true;
    });
}

void CDS_Grid::ApplyGridRegion(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int32_t dx, int32_t dy)
{
    // Held in 64 bits because the offsets are subtracted from and added to these bounds, which
    // could overflow 32 bits for extreme arguments.
    int64_t sx0 = std::max(0, std::min(x1, x2));
    int64_t sx1 = std::min(source->m_width - 1, std::max(x1, x2));
    int64_t sy0 = std::max(0, std::min(y1, y2));
    int64_t sy1 = std::min(source->m_height - 1, std::max(y1, y2));
    int64_t tx = dx;
    int64_t ty = dy;
    // A negative target cuts the source instead: with an offset of -1, source column 1 is the
    // first to land, in target column 0.
    if (tx < 0) {
        sx0 -= tx;
        tx = 0;
    }
    if (ty < 0) {
        sy0 -= ty;
        ty = 0;
    }
    // Trims the far edge to the target's size. Source columns 1 to 3 going to column 0 of a grid
    // two wide become 1 to 2.
    if (tx + sx1 - sx0 > m_width - 1)
        sx1 = sx0 + m_width - 1 - tx;
    if (ty + sy1 - sy0 > m_height - 1)
        sy1 = sy0 + m_height - 1 - ty;
    if (sx0 > sx1 || sy0 > sy1)
        return;
    // Walk against the shift so an overlapping copy within one grid reads
    // every source cell before it is overwritten.
    const bool xDown = sx0 < tx;
    const bool yDown = sy0 < ty;
    for (int64_t i = 0; i <= sx1 - sx0; ++i) {
        const int64_t sx = xDown ? sx1 - i : sx0 + i;
        for (int64_t j = 0; j <= sy1 - sy0; ++j) {
            const int64_t sy = yDown ? sy1 - j : sy0 + j;
            const int64_t ex = tx + sx - sx0;
            const int64_t ey = ty + sy - sy0;
            if (sx < 0 || sy < 0 || sx >= source->m_width || sy >= source->m_height || ex < 0 || ey < 0 ||
                ex >= m_width || ey >= m_height)
                continue;
            ApplyCellOp(op, Cell(static_cast<int32_t>(ex), static_cast<int32_t>(ey)),
                        source->Cell(static_cast<int32_t>(sx), static_cast<int32_t>(sy)));
        }
    }
}

void CDS_Grid::GetMax(ScriptValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    BestCell best(1);
    ForRegion(this, x1, y1, x2, y2, [&](int32_t, int32_t, const ScriptValue* c) { return best.Visit(c); });
    best.Finish(out, "ds_grid_get_max");
}

void CDS_Grid::GetMin(ScriptValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    BestCell best(-1);
    ForRegion(this, x1, y1, x2, y2, [&](int32_t, int32_t, const ScriptValue* c) { return best.Visit(c); });
    best.Finish(out, "ds_grid_get_min");
}

void CDS_Grid::GetDiskMax(ScriptValue* out, double cx, double cy, double r) const
{
    BestCell best(1);
    ForDisk(this, cx, cy, r, [&](int32_t, int32_t, const ScriptValue* c) { return best.Visit(c); });
    best.Finish(out, "ds_grid_get_max");
}

void CDS_Grid::GetDiskMin(ScriptValue* out, double cx, double cy, double r) const
{
    BestCell best(-1);
    ForDisk(this, cx, cy, r, [&](int32_t, int32_t, const ScriptValue* c) { return best.Visit(c); });
    best.Finish(out, "ds_grid_get_disk_min");
}

void CDS_Grid::GetMean(ScriptValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    double sum = 0.0;
    int32_t count = 0;
    ForRegion(this, x1, y1, x2, y2, [&](int32_t, int32_t, const ScriptValue* c) {
        // Only cells that are plain numbers count, in the sum and in the divisor: 2, "a" and 4
        // average to 3. With no number at all the result is 0.
        if (c->kind == KIND_NUMBER) {
            sum += c->real;
            ++count;
        }
        return true;
    });
    Result_SetReal(out, count > 0 ? sum / count : 0.0);
}

void CDS_Grid::GetDiskMean(ScriptValue* out, double cx, double cy, double r) const
{
    double sum = 0.0;
    int32_t count = 0;
    ForDisk(this, cx, cy, r, [&](int32_t, int32_t, const ScriptValue* c) {
        if (c->kind == KIND_NUMBER) {
            sum += c->real;
            ++count;
        }
        return true;
    });
    Result_SetReal(out, count > 0 ? sum / count : 0.0);
}

void CDS_Grid::GetSum(ScriptValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    double sum = 0.0;
    ForRegion(this, x1, y1, x2, y2, [&](int32_t, int32_t, const ScriptValue* c) {
        // Each cell goes through the argument conversion here, whereas the disk variant below adds
        // plain numbers only.
        sum += GetArgReal(c, 0);
        return true;
    });
    Result_SetReal(out, sum);
}

void CDS_Grid::GetDiskSum(ScriptValue* out, double cx, double cy, double r) const
{
    double sum = 0.0;
    ForDisk(this, cx, cy, r, [&](int32_t, int32_t, const ScriptValue* c) {
        if (c->kind == KIND_NUMBER)
            sum += c->real;
        return true;
    });
    Result_SetReal(out, sum);
}

void CDS_Grid::ValueSearch(ScriptValue* out, int which, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           const ScriptValue* value) const
{
    // `which` selects the answer: 0 asks whether the value exists (1 or 0), 1 asks for its column,
    // anything else for its row. The position is -1 if nothing matches, and the smallest column,
    // then the smallest row, wins.
    double found = which == 0 ? 0.0 : -1.0;
    ForRegion(this, x1, y1, x2, y2, [&](int32_t x, int32_t y, const ScriptValue* c) {
        if (!DsValue_Equal(c, value))
            return true;
        found = which == 0 ? 1.0 : which == 1 ? x : y;
        return false;
    });
    Result_SetReal(out, found);
}

void CDS_Grid::ValueDiskSearch(ScriptValue* out, int which, double cx, double cy, double r,
                               const ScriptValue* value) const
{
    double found = which == 0 ? 0.0 : -1.0;
    ForDisk(this, cx, cy, r, [&](int32_t x, int32_t y, const ScriptValue* c) {
        if (!DsValue_Equal(c, value))
            return true;
        found = which == 0 ? 1.0 : which == 1 ? x : y;
        return false;
    });
    Result_SetReal(out, found);
}

// Makes eight swaps per cell, 96 for a 4 by 3 grid, mixing across the whole grid and not within
// rows. A draw that picks the same cell twice is skipped but still counts as a round.
void CDS_Grid::Shuffle()
{
    if (m_width <= 0 || m_height <= 0)
        return;
    const int64_t rounds = static_cast<int64_t>(m_width) * m_height * 8;
    for (int64_t i = 0; i < rounds; ++i) {
        const int32_t x1 = Random_Below(m_width);
        const int32_t x2 = Random_Below(m_width);
        const int32_t y1 = Random_Below(m_height);
        const int32_t y2 = Random_Below(m_height);
        if (x1 != x2 || y1 != y2)
            SwapValues(Cell(x1, y1), Cell(x2, y2));
    }
}

// Reorders whole rows by the values in one column: ascending for a positive direction, descending
// for a negative one. It sorts row numbers and then builds a new block, so the cells stay in place
// while they are being compared. A column outside the grid, or lack of memory, leaves the grid
// unchanged.
void CDS_Grid::SortByColumn(int32_t column, int32_t direction)
{
    if (column < 0 || column >= m_width || m_height <= 1)
        return;
    auto* order = static_cast<int32_t*>(MEM_ALLOC(static_cast<size_t>(m_height) * sizeof(int32_t)));
    auto* block = static_cast<ScriptValue*>(MEM_ALLOC(static_cast<size_t>(m_width) * m_height * sizeof(ScriptValue)));
    if (order == nullptr || block == nullptr) {
        MemFree(order);
        MemFree(block);
        return;
    }
    for (int32_t i = 0; i < m_height; ++i)
        order[i] = i;
    // Rows that compare equal keep their order, so the result is fixed.
    std::sort(order, order + m_height, [&](int32_t a, int32_t b) {
        // Column values 3, 1, 2 give the row order 1, 2, 0 when ascending. std::sort is not
        // stable, so the row numbers settle ties.
        const int c = OrderValues(Cell(column, a), Cell(column, b), DsEpsilon) * direction;
        return c != 0 ? c < 0 : a < b;
    });
    for (int32_t row = 0; row < m_height; ++row)
        for (int32_t x = 0; x < m_width; ++x)
            memcpy(static_cast<void*>(&block[x + row * m_width]), Cell(x, order[row]), sizeof(ScriptValue));
    // Each old cell was copied as bytes exactly once, so its reference now belongs to the new
    // block. The old block is freed without releasing its values.
    MemFree(m_cells);
    m_cells = block;
    MemFree(order);
}

void CDS_Grid::CollectObjects(GCGeneration* record) const
{
    CollectRange(m_cells, m_width * m_height, record);
}
