// The list's operations. Its sort lives in DsListSort.cpp, its text form in
// DsStream.cpp, its ids in DsListTable.cpp.
#include "ds/DsList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "ds/DsTables.h"
#include "vm/MemoryGrowth.h"
#include "vm/MemoryManager.h"
#include "vm/Random.h"
#include "vm/RuntimeError.h"

namespace {

// The number at index i of a list's block of numbers, as a value in out.
const ScriptValue* NumberAt(const double* numbers, int32_t i, ScriptValue* out)
{
    out->real = numbers[i];
    out->flags = 0;
    out->kind = KIND_NUMBER;
    return out;
}

}  // namespace

CDS_List::~CDS_List()
{
    ReleaseItems();
    DsNest_Detach(this);
    MemFree(m_items);
    MemFree(m_numbers);
}

void CDS_List::Box()
{
    if (m_boxed)
        return;
    // The never-written slots stay as they are: they read as real 0.
    auto* items = static_cast<ScriptValue*>(MemReallocUncleared(
        nullptr, static_cast<size_t>(std::max(m_capacity, 1)) * sizeof(ScriptValue), __FILE__, __LINE__));
    if (items == nullptr)
        FatalOutOfMemory(static_cast<size_t>(m_capacity) * sizeof(ScriptValue));
    m_written = WrittenEnd();
    for (int32_t i = 0; i < m_written; ++i)
        NumberAt(m_numbers, i, &items[i]);
    MemFree(m_numbers);
    m_numbers = nullptr;
    m_items = items;
    m_boxed = true;
    m_numberLimit = 0;
}

const ScriptValue* CDS_List::PeekItem(int32_t index, ScriptValue* scratch) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    return m_boxed ? &m_items[index] : NumberAt(m_numbers, index, scratch);
}

void CDS_List::ReleaseItems()
{
    if (!m_mayRelease || !m_boxed)
        return;
    DsMutexGuard lock;
    for (int32_t i = 0; i < m_count; ++i) {
        ScriptValue& item = m_items[i];
        if ((item.kind & DS_MARKS) != 0) {
            DsNest_DestroyMarked(this, &item);
            item.kind &= KIND_MASK;
        }
        ReleaseValue(&item);
    }
}

void CDS_List::Reserve(int32_t capacity)
{
    // The new slots are left as they are: they read as real 0 through
    // WrittenEnd() until something is stored there.
    if (!m_boxed) {
        void* grown =
            MemReallocUncleared(m_numbers, static_cast<size_t>(capacity) * sizeof(double), __FILE__, __LINE__);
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

void CDS_List::Grow(int32_t count)
{
    // Doubling keeps appends at constant cost per item; the block never
    // passes what a 32-bit byte count of the memory manager can hold.
    constexpr int32_t kMostItems = 0x7FFFFFFF / static_cast<int32_t>(sizeof(ScriptValue));
    const int64_t doubled = std::max<int64_t>(16, static_cast<int64_t>(m_capacity) * 2);
    Reserve(static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(doubled, count), kMostItems)));
}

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

void CDS_List::AddSlow(const ScriptValue* value)
{
    if (!IsBareNumber(value))
        Box();
    if (m_count >= m_capacity)
        Grow(m_count + 1);
    if (m_count >= m_capacity)
        return;
    ZeroUpTo(m_count + 1);
    if (m_boxed)
        StoreItem(m_count, value);
    else
        m_numbers[m_count] = value->real;
    ++m_count;
}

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
    memmove(static_cast<void*>(&m_items[index + 1]), &m_items[index],
            static_cast<size_t>(m_count - index) * sizeof(ScriptValue));
    DsValue_SetZero(&m_items[index]);
    StoreItem(index, value);
    ++m_count;
}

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
    m_written = WrittenEnd();
    if (!m_boxed) {
        memmove(&m_numbers[index], &m_numbers[index + 1], static_cast<size_t>(m_count - index - 1) * sizeof(double));
        m_numbers[m_count - 1] = 0.0;
        --m_count;
        return;
    }
    ReleaseValue(&m_items[index]);
    memmove(static_cast<void*>(&m_items[index]), &m_items[index + 1],
            static_cast<size_t>(m_count - index - 1) * sizeof(ScriptValue));
    DsValue_SetZero(&m_items[m_count - 1]);
    --m_count;
}

ScriptValue* CDS_List::GetItem(int32_t index)
{
    if (index < 0 || index >= m_count)
        return nullptr;
    Box();
    return &m_items[index];
}

namespace {

#if defined(__x86_64__)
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
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(INT64_MAX));
    const __m256i number = _mm256_set1_epi32(KIND_NUMBER);
    for (; i + 8 <= count; i += 8) {
        const auto* at = reinterpret_cast<const __m256i*>(items + i);
        const __m256i a = _mm256_loadu_si256(at);
        const __m256i b = _mm256_loadu_si256(at + 1);
        const __m256i c = _mm256_loadu_si256(at + 2);
        const __m256i d = _mm256_loadu_si256(at + 3);
        const __m256d near1 =
            _mm256_and_pd(_mm256_sub_pd(_mm256_castsi256_pd(_mm256_unpacklo_epi64(a, b)), target), magnitude);
        const __m256d near2 =
            _mm256_and_pd(_mm256_sub_pd(_mm256_castsi256_pd(_mm256_unpacklo_epi64(c, d)), target), magnitude);
        const __m256d nearby =
            _mm256_or_pd(_mm256_cmp_pd(near1, within, _CMP_LE_OQ), _mm256_cmp_pd(near2, within, _CMP_LE_OQ));
        const __m256i numbers = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_unpackhi_epi64(a, b), number),
                                                 _mm256_cmpeq_epi32(_mm256_unpackhi_epi64(c, d), number));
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
        if (items[i].kind != KIND_NUMBER || std::fabs(items[i].real - probe) <= epsilon)
            return i;
    }
    return count;
}

}  // namespace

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

void CDS_List::Shuffle()
{
    if (m_count <= 0)
        return;
    const int64_t rounds = static_cast<int64_t>(m_count) * 8;
    for (int64_t i = 0; i < rounds; ++i) {
        const int32_t a = Random_Below(m_count);
        const int32_t b = Random_Below(m_count);
        if (m_boxed)
            DsValue_Swap(&m_items[a], &m_items[b]);
        else
            std::swap(m_numbers[a], m_numbers[b]);
    }
}

void CDS_List::Clear()
{
    // The cleared items read as undefined later (a set past the end keeps
    // the slots below the written mark), which only values can hold.
    if (m_count > 0)
        Box();
    ReleaseItems();
    for (int32_t i = 0; i < m_count; ++i)
        SetValueUndefined(&m_items[i]);
    m_written = WrittenEnd();
    m_count = 0;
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
    if (source->m_boxed || m_boxed) {
        Box();
        DsValue_ReleaseRange(m_items, 0, m_count);
    }
    int32_t capacity = source->m_capacity;
    if (capacity > m_capacity) {
        Reserve(capacity);
        if (m_capacity < capacity)
            capacity = m_capacity;
    }
    m_capacity = capacity;
    const int32_t written = std::min(source->WrittenEnd(), capacity);
    if (m_boxed) {
        ScriptValue number;
        for (int32_t i = 0; i < written; ++i) {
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

void CDS_List::CollectObjects(GCGeneration* record) const
{
    if (m_boxed)
        DsValue_CollectRange(m_items, m_count, record);
}
