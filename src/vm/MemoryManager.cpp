// The memory manager: block pools, the page table that finds a pool block's
// owner, heap blocks behind a guarded header, aligned blocks, and the
// allocation-failure path.
//
// Invariants:
// - Every pool page is aligned to its own size, a power of two. Every
//   128 KiB stretch of a registered pool's page has an entry in the page map
//   naming the page (registered pages are at least that large), so the page
//   of a block is found from its address alone, and nothing in front of a
//   foreign pointer is ever read.
// - Every heap block handed out is in g_heapBlocks (key: the caller's block)
//   and its header's size word is counted in g_heapBytesInUse.
// - Every block MemAllocAligned handed out is in g_alignedBlocks (key: the
//   aligned start, value: the heap block under it, the same address when
//   the start did not have to move). A moved start carries the marker words
//   in front of it; the record, not the marker, tells an aligned block from
//   a foreign pointer, whose words in front may not be read.
// All of them change only under the manager's lock.
#include "vm/MemoryManager.h"
#include "vm/MemoryGrowth.h"

#include <malloc.h>
#include <sched.h>
#include <unistd.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "console/Console.h"
#include "vm/Mutex.h"
#include "vm/VmServices.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Free pool elements are poisoned so that a use after MemFree is caught even
// though the block stays inside a live page.
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr uint32_t kGuardWord0 = 0xDEADC0DE;
constexpr uint32_t kGuardWord1 = 0xBAADB00B;
constexpr size_t kHeaderSize = 32;
// The two words in front of an aligned start that had to move: the marker,
// then the distance from the heap block under it with this bit set.
constexpr uint32_t kAlignedMarker = 0x1234ABCD;
constexpr uint32_t kAlignedDistanceBit = 0x80000000u;
constexpr uint8_t kPageFill = 0x78;

// The link of a free pool element to the next, read and written through the
// poison the element carries while free.
void* NextFree(void* element)
{
    POOL_UNPOISON(element, sizeof(void*));
    void* next = *static_cast<void**>(element);
    POOL_POISON(element, sizeof(void*));
    return next;
}

void SetNextFree(void* element, void* next)
{
    POOL_UNPOISON(element, sizeof(void*));
    *static_cast<void**>(element) = next;
    POOL_POISON(element, sizeof(void*));
}

// Eight 32-bit words in front of every heap block; words 4-7 are reserved.
struct HeapHeader {
    uint32_t zero;
    uint32_t size;
    uint32_t guard0;
    uint32_t guard1;
    uint32_t reserved[4];
};
static_assert(sizeof(HeapHeader) == kHeaderSize);

// The manager's lock. Re-entrant, as a failure callback or a destructor run
// from inside may come back in: the holding thread enters again by the owner
// check and a count, and taking it free costs one atomic exchange. It is only
// ever held for a few list operations, so a thread that finds it held spins
// briefly and then yields.
class ManagerMutex {
public:
    void Lock()
    {
        const void* self = &t_threadTag;
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return;
        }
        int spins = 0;
        while (m_held.exchange(true, std::memory_order_acquire)) {
            while (m_held.load(std::memory_order_relaxed)) {
                if (++spins > 100)
                    sched_yield();
            }
        }
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
    }
    void Unlock()
    {
        if (--m_depth > 0)
            return;
        m_owner.store(nullptr, std::memory_order_relaxed);
        m_held.store(false, std::memory_order_release);
    }

private:
    // An address of each thread's own, which names the lock's owner.
    static thread_local char t_threadTag;
    std::atomic<bool> m_held{false};
    std::atomic<const void*> m_owner{nullptr};
    int m_depth = 0;
};

thread_local char ManagerMutex::t_threadTag;

using ManagerGuard = MutexGuard<ManagerMutex>;

// The lock outlives every static object that might free memory at exit.
ManagerMutex& ManagerLock()
{
    static ManagerMutex* lock = new ManagerMutex();
    return *lock;
}

// The page map: open addressing from a 128 KiB stretch of addresses
// (address >> kChunkShift, never 0 for a real page) to the registered page
// that covers it, linear probing, at most half full.
constexpr int kChunkShift = 17;

struct PageSlot {
    uintptr_t chunk;  // 0: empty
    uintptr_t page;
};

bool g_poolsEnabled = false;
bool g_poolsSetUp = false;
uint64_t g_heapBytesInUse = 0;
// The heap blocks over kBigBlock bytes in use (MemoryManager_BigBlockBytesInUse),
// and those this thread freed (MemoryManager_ThreadBigBlockBytesFreed: the
// thread's own counter, so that the collector can tell what its own sweep
// freed from what the game freed meanwhile). Smaller blocks are the pools'
// once they are on, so the figures do not depend on whether they are.
constexpr size_t kBigBlock = 512;
uint64_t g_bigBlockBytesInUse = 0;
thread_local uint64_t t_bigBlockBytesFreed = 0;
int g_frameCount = 0;

// A page map: its slots follow the record. Threads look blocks up without
// the lock, so a map is published whole through one pointer, a slot's page
// is written before its chunk, and a map replaced by a larger one stays
// readable (maps are replaced a handful of times in a run; the old ones are
// kept on a chain).
struct PageMap {
    uint32_t mask;
    uint32_t used;
    PageMap* replaced;
    PageSlot* Slots() { return reinterpret_cast<PageSlot*>(this + 1); }
};
std::atomic<PageMap*> g_pageMap{nullptr};

PageMap* PageMap_Make(uint32_t capacity, PageMap* replaced)
{
    auto* map = static_cast<PageMap*>(calloc(1, sizeof(PageMap) + capacity * sizeof(PageSlot)));
    if (map == nullptr)
        FatalOutOfMemory(sizeof(PageMap) + capacity * sizeof(PageSlot));
    map->mask = capacity - 1;
    map->replaced = replaced;
    return map;
}

// The small blocks' size classes: steps of 8 bytes up to 64, then four
// steps a doubling. The powers of two keep their pages; the classes between
// them take pages of 128 KiB, the smallest the page map covers, because a
// page is resident whole from the start (its fill) and nearly every class
// is used a little by any game: with the pages of their neighbours the new
// classes cost an empty game 7 MB, with these 2.5 MB.
struct SizeClass {
    int size;
    int pageSize;
};
constexpr SizeClass kSizeClasses[] = {
    {8, 131072},   {16, 262144},   {24, 131072},  {32, 262144},  {40, 131072},  {48, 131072},   {56, 131072},
    {64, 524288},  {80, 131072},   {96, 131072},  {112, 131072}, {128, 524288}, {160, 131072},  {192, 131072},
    {224, 131072}, {256, 1048576}, {320, 131072}, {384, 131072}, {448, 131072}, {512, 2097152},
};
constexpr int kSizeClassCount = static_cast<int>(std::size(kSizeClasses));
constexpr size_t kLargestClass = 512;

// The class of each size from 1 to 512 in 8-byte steps: index (size + 7) / 8.
constexpr auto kClassOfSteps = [] {
    std::array<uint8_t, kLargestClass / 8 + 1> classes{};
    int c = 0;
    for (size_t step = 1; step < classes.size(); ++step) {
        while (static_cast<size_t>(kSizeClasses[c].size) < step * 8)
            ++c;
        classes[step] = static_cast<uint8_t>(c);
    }
    return classes;
}();

// The class of a size from 1 to 512.
int ClassOfSize(size_t size)
{
    return kClassOfSteps[(size + 7) >> 3];
}

// The manager's pool of each class.
CBucketBase* g_classPools[kSizeClassCount];

// Per-thread caches of free blocks of the manager's pools up to 512 bytes:
// a block freed on a thread goes to that thread's cache and the thread's
// next allocation of the size takes it, with no lock. Each class holds up to
// kThreadCacheBytes; beyond that blocks go back to their pool. A thread's
// cache goes back to the pools when the thread ends.
constexpr size_t kThreadCacheBytes = 128 * 1024;

struct ThreadCache {
    void* head[kSizeClassCount] = {};
    int32_t count[kSizeClassCount] = {};
    ~ThreadCache();
};
thread_local ThreadCache t_cache;
// Set once the thread's cache is given back: frees from destructors that run
// after it go straight to the pools.
thread_local bool t_cacheClosed = false;

// The manager's own records of its heap blocks live on the system heap and
// are never destroyed, so frees during static destruction still find them.
std::unordered_set<const void*>& HeapBlocks()
{
    static auto* blocks = new std::unordered_set<const void*>();
    return *blocks;
}
std::unordered_map<const void*, void*>& AlignedBlocks()
{
    static auto* blocks = new std::unordered_map<const void*, void*>();
    return *blocks;
}

// The manager's pools: one a size class, and the 16384-byte pool.
template <size_t C>
using ClassPool = CBucket<kSizeClasses[C].size, kSizeClasses[C].pageSize, 1>;

template <size_t... C>
struct ClassPools {
    std::tuple<ClassPool<C>...> pools;
    CBucketBase* const byClass[sizeof...(C)] = {&std::get<C>(pools)...};
    // A block of class c: kAlloc[c](pools).
    static constexpr void* (*kAlloc[sizeof...(C)])(ClassPools&) = {
        [](ClassPools& p) -> void* { return std::get<C>(p.pools).Alloc(false); }...};
};

template <size_t... C>
ClassPools<C...> MakeClassPools(std::index_sequence<C...>);

struct ManagerPools {
    decltype(MakeClassPools(std::make_index_sequence<kSizeClassCount>())) classes;
    CBucket<16384, 262144, 1> pool16384;
};

// The pools are never destroyed: tables of other modules give their blocks
// back during static destruction and at exit, after a static pool object's
// lifetime would have ended.
ManagerPools& Pools()
{
    static ManagerPools* pools = new ManagerPools();
    return *pools;
}

uint32_t PageMap_Slot(uintptr_t chunk, uint32_t mask)
{
    return static_cast<uint32_t>((chunk * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

// Lock held.
void PageMap_Place(PageMap* map, uintptr_t chunk, uintptr_t page)
{
    PageSlot* slots = map->Slots();
    uint32_t slot = PageMap_Slot(chunk, map->mask);
    while (slots[slot].chunk != 0)
        slot = (slot + 1) & map->mask;
    slots[slot].page = page;
    std::atomic_ref<uintptr_t>(slots[slot].chunk).store(chunk, std::memory_order_release);
    ++map->used;
}

// Enters every 128 KiB stretch of a registered page; lock held.
void PageMap_Insert(uintptr_t page, size_t pageSize)
{
    const uint32_t chunks = static_cast<uint32_t>(pageSize >> kChunkShift);
    PageMap* map = g_pageMap.load(std::memory_order_relaxed);
    if ((map->used + chunks) * 2 > map->mask + 1) {
        uint32_t capacity = (map->mask + 1) * 2;
        while ((map->used + chunks) * 2 > capacity)
            capacity *= 2;
        PageMap* grown = PageMap_Make(capacity, map);
        for (uint32_t i = 0; i <= map->mask; ++i) {
            const PageSlot& old = map->Slots()[i];
            if (old.chunk != 0)
                PageMap_Place(grown, old.chunk, old.page);
        }
        g_pageMap.store(grown, std::memory_order_release);
        map = grown;
    }
    for (uint32_t i = 0; i < chunks; ++i)
        PageMap_Place(map, (page >> kChunkShift) + i, page);
}

// The pool of a block inside a registered page's element area, else null:
// the page's header is never an element. The page's start goes to
// `pageStart` when one is given. Safe without the lock for a block
// the calling thread may free: its page was entered before the block was
// handed out.
CBucketBase* PageTable_Find(const void* block, uintptr_t* pageStart = nullptr)
{
    PageMap* map = g_pageMap.load(std::memory_order_acquire);
    if (map == nullptr)
        return nullptr;
    PageSlot* slots = map->Slots();
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    const uintptr_t chunk = address >> kChunkShift;
    for (uint32_t slot = PageMap_Slot(chunk, map->mask);; slot = (slot + 1) & map->mask) {
        const uintptr_t held = std::atomic_ref<uintptr_t>(slots[slot].chunk).load(std::memory_order_acquire);
        if (held == 0)
            return nullptr;
        if (held != chunk)
            continue;
        const uintptr_t page = slots[slot].page;
        if (address < page + 2 * sizeof(void*))
            return nullptr;
        if (pageStart != nullptr)
            *pageStart = page;
        return reinterpret_cast<CBucketBase* const*>(page)[1];
    }
}

// Once, lock held.
void Pools_SetUp()
{
    g_pageMap.store(PageMap_Make(64, nullptr), std::memory_order_release);
    ManagerPools& p = Pools();
    for (int c = 0; c < kSizeClassCount; ++c) {
        g_classPools[c] = p.classes.byClass[c];
        g_classPools[c]->Reset();
    }
    p.pool16384.Reset();
    g_poolsSetUp = true;
}

void* Pools_Alloc(size_t size)
{
    if (!g_poolsSetUp) {
        if (!g_poolsEnabled)
            return nullptr;
        Pools_SetUp();
    }
    if (size == 16384)
        return Pools().pool16384.Alloc(false);
    if (size > kLargestClass)
        return nullptr;
    ManagerPools& p = Pools();
    return p.classes.kAlloc[ClassOfSize(size)](p.classes);
}

HeapHeader* HeaderOf(const void* block)
{
    return reinterpret_cast<HeapHeader*>(const_cast<char*>(static_cast<const char*>(block)) - kHeaderSize);
}

// A heap block with its header, lock held.
void* Heap_Alloc(size_t size)
{
    if (size > 0xFFFFFFFFull - kHeaderSize - 1)
        return nullptr;
    auto* header = static_cast<HeapHeader*>(malloc(size + kHeaderSize));
    if (header == nullptr)
        return nullptr;
    header->zero = 0;
    header->size = static_cast<uint32_t>(size);
    header->guard0 = kGuardWord0;
    header->guard1 = kGuardWord1;
    void* block = header + 1;
    HeapBlocks().insert(block);
    g_heapBytesInUse += size;
    if (size > kBigBlock)
        g_bigBlockBytesInUse += size;
    return block;
}

// A heap block made at least size bytes long, lock held. The C library
// grows it in place where it can (a block filled element by element then
// costs no copy per element); only the new tail is cleared, when asked.
// Null, with the block untouched, when the heap has no room.
void* Heap_Grow(void* block, size_t size, bool clear)
{
    HeapHeader* header = HeaderOf(block);
    const size_t oldSize = header->size;
    if (oldSize >= size)
        return block;
    if (size > 0xFFFFFFFFull - kHeaderSize - 1)
        return nullptr;
    auto* grown = static_cast<HeapHeader*>(realloc(header, size + kHeaderSize));
    if (grown == nullptr)
        return nullptr;
    void* moved = grown + 1;
    if (moved != block) {
        HeapBlocks().erase(block);
        HeapBlocks().insert(moved);
    }
    grown->size = static_cast<uint32_t>(size);
    g_heapBytesInUse += size - oldSize;
    if (size > kBigBlock)
        g_bigBlockBytesInUse += oldSize > kBigBlock ? size - oldSize : size;
    if (clear)
        memset(static_cast<char*>(moved) + oldSize, 0, size - oldSize);
    return moved;
}

// The allocation core, lock held: a pool block, else a heap block.
void* Alloc_Core(size_t size)
{
    if (void* pooled = Pools_Alloc(size))
        return pooled;
    return Heap_Alloc(size);
}

// The heap block under an aligned block, lock held; null for every other
// block.
void* AlignedBlock_Underlying(const void* block)
{
    auto found = AlignedBlocks().find(block);
    return found != AlignedBlocks().end() ? found->second : nullptr;
}

// The heap block a caller's block stands on, lock held: itself, or the one
// under an aligned block. Null for pool and foreign blocks.
const void* OwnedHeapBlock(const void* block)
{
    if (HeapBlocks().count(block) != 0)
        return block;
    return AlignedBlock_Underlying(block);
}

// Realloc of an aligned block, lock held: its usable part ends where the
// heap block under it ends. It stays where it is when that is enough and
// never moves, since a moved copy would lose the alignment.
void* AlignedBlock_Realloc(void* block, const void* underlying, size_t size)
{
    const size_t distance = static_cast<const char*>(block) - static_cast<const char*>(underlying);
    const size_t usable = HeaderOf(underlying)->size - distance;
    if (usable >= size)
        return block;
    DebugConsole->Output("MemRealloc: an aligned block cannot grow (%zu to %zu bytes)\n", usable, size);
    return nullptr;
}

void Heap_Free(const void* heapBlock)
{
    HeapHeader* header = HeaderOf(heapBlock);
    g_heapBytesInUse -= header->size;
    if (header->size > kBigBlock) {
        g_bigBlockBytesInUse -= header->size;
        t_bigBlockBytesFreed += header->size;
    }
    HeapBlocks().erase(heapBlock);
    free(header);
}

}  // namespace

// ---------------------------------------------------------------------------
// Pools

void* CBucketBase::AllocFromPages(bool clear, int elementSize, int pageSize, bool registered)
{
    if (m_freeList == nullptr)
        AddPageImpl(elementSize, pageSize, registered);
    void* element = m_freeList;
    POOL_UNPOISON(element, elementSize);
    m_freeList = *static_cast<void**>(element);
    --m_freeCount;
    ++m_inUse;
    if (clear)
        memset(element, 0, elementSize);
    return element;
}

void CBucketBase::AddPageImpl(int elementSize, int pageSize, bool registered)
{
    // Aligned to its size, so the page of any element is its address with
    // the low bits cleared. A page set aside with its memory still held is
    // taken first, then the system pages taken from a page in use, then a
    // page set aside whose memory went back: each is the pool's, and
    // registered, already. A walk under way counts pages with what their
    // entries lost, so none is taken back until it ends.
    const size_t bytes = static_cast<size_t>(pageSize);
    if (m_setAside == nullptr && !m_thin.empty() && !WalkUnderWay()) {
        RestoreThinPage(elementSize, pageSize);
        return;
    }
    PageHeader** spare = m_setAside != nullptr ? &m_setAside : &m_sparePages;
    PageHeader* page = *spare;
    if (page != nullptr) {
        *spare = page->previous;
        registered = false;
        // Its free elements were poisoned; the fill below writes them.
        POOL_UNPOISON(page, bytes);
    } else {
        page = static_cast<PageHeader*>(aligned_alloc(bytes, bytes));
    }
    if (page == nullptr)
        FatalOutOfMemory(bytes);
    // The fill below writes every memory page of it. Mapped by the kernel in
    // one call first, they cost a fraction of the faults the fill would take
    // one by one (a tenth on a virtual machine: 1.3 against 11.6 us a page),
    // which in a game whose heap grows fast were most of a step. A kernel
    // without the call refuses it, and the fill takes the faults.
    madvise(page, bytes, MADV_POPULATE_WRITE);
    memset(page + 1, kPageFill, bytes - sizeof(PageHeader));
    page->previous = m_pages;
    page->owner = this;
    m_pages = page;
    if (registered)
        PageMap_Insert(reinterpret_cast<uintptr_t>(page), bytes);

    // Elements are aligned to their own size after the header; the
    // highest-addressed one ends up at the head of the free list and is
    // handed out first.
    const uintptr_t start = reinterpret_cast<uintptr_t>(page) + FirstElementOffset(elementSize);
    const int count = ElementsPerPage(elementSize, pageSize);
    for (int i = 0; i < count; ++i) {
        void* element = reinterpret_cast<void*>(start + static_cast<uintptr_t>(i) * elementSize);
        *static_cast<void**>(element) = m_freeList;
        POOL_POISON(element, elementSize);
        m_freeList = element;
        ++m_freeCount;
    }
}

bool CBucketBase::InOwnPage(const void* block, int elementSize, int pageSize) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = address & ~static_cast<uintptr_t>(pageSize - 1);
    if (address < first + FirstElementOffset(elementSize))
        return false;
    for (PageHeader* page = m_pages; page != nullptr; page = page->previous) {
        if (reinterpret_cast<uintptr_t>(page) == first)
            return true;
    }
    return false;
}

bool CBucketBase::FreeImpl(void* block, int elementSize, int pageSize, bool checkOwnership)
{
    if (checkOwnership && !InOwnPage(block, elementSize, pageSize))
        return false;
    *static_cast<void**>(block) = m_freeList;
    POOL_POISON(block, elementSize);
    m_freeList = block;
    ++m_freeCount;
    --m_inUse;
    return true;
}

int CBucketBase::ValidateImpl(int elementSize, int pageSize)
{
    int checked = 0;
    for (void* list : {m_freeList, m_walk.taken}) {
        for (void* element = list; element != nullptr; element = NextFree(element)) {
            if (!InOwnPage(element, elementSize, pageSize)) {
                DebugConsole->Output("Pool free list holds %p outside every page of the pool\n", element);
                abort();
            }
            ++checked;
        }
    }
    return checked;
}

int CBucketBase::SparePageCount() const
{
    int count = 0;
    for (PageHeader* list : {m_sparePages, m_setAside}) {
        for (PageHeader* page = list; page != nullptr; page = page->previous)
            ++count;
    }
    return count;
}

namespace {

uintptr_t PageOf(const void* element, int pageSize)
{
    return reinterpret_cast<uintptr_t>(element) & ~static_cast<uintptr_t>(pageSize - 1);
}

uintptr_t SystemPageSize()
{
    static const auto size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}

uintptr_t SystemPageOf(uintptr_t address)
{
    return address & ~(SystemPageSize() - 1);
}

// The indexes, in their pool page, of the elements that touch a system page.
struct ElementRange {
    uintptr_t first = 0;
    uintptr_t end = 0;
    uintptr_t count() const { return end > first ? end - first : 0; }
};

ElementRange ElementsTouching(uintptr_t system, int elementSize, int pageSize)
{
    const auto size = static_cast<uintptr_t>(elementSize);
    const uintptr_t first = PageOf(reinterpret_cast<void*>(system), pageSize) +
                            static_cast<uintptr_t>(CBucketBase::FirstElementOffset(elementSize));
    const auto count = static_cast<uintptr_t>(CBucketBase::ElementsPerPage(elementSize, pageSize));
    const uintptr_t end = system + SystemPageSize();
    if (end <= first)
        return {};
    return {system <= first ? 0 : (system - first) / size, std::min(count, (end - first + size - 1) / size)};
}

}  // namespace

bool CBucketBase::SetAsideEmptyPagesImpl(int elementSize, int pageSize, int most)
{
    if (!WalkUnderWay()) {
        if (m_freeList == nullptr)
            return true;
        m_walk.taken = m_freeList;
        m_walk.counting = m_freeList;
        m_freeList = nullptr;
    }
    if (m_walk.counting != nullptr)
        most = CountWalkSlice(elementSize, pageSize, most);
    if (m_walk.counting == nullptr)
        SortWalkSlice(elementSize, pageSize, most);
    if (m_walk.taken != nullptr)
        return false;
    SetAsideWalkPages(elementSize, pageSize);
    return true;
}

int CBucketBase::CountWalkSlice(int elementSize, int pageSize, int most)
{
    // The counts of the page of the element before: a run of elements of one
    // page is looked up once.
    const uintptr_t system = SystemPageSize();
    const uintptr_t systemPages = static_cast<uintptr_t>(pageSize) / system;
    uintptr_t page = 0;
    PageCount* count = nullptr;
    void* element = m_walk.counting;
    for (; most > 0 && element != nullptr; --most) {
        if (PageOf(element, pageSize) != page) {
            page = PageOf(element, pageSize);
            count = &m_walk.freeInPage[page];
            if (systemPages > 1 && count->inSystemPage.empty()) {
                count->inSystemPage.resize(systemPages);
                count->released.resize(systemPages);
            }
        }
        ++count->free;
        if (systemPages > 1) {
            const uintptr_t address = reinterpret_cast<uintptr_t>(element);
            for (uintptr_t at = SystemPageOf(address); at < address + static_cast<uintptr_t>(elementSize); at += system)
                ++count->inSystemPage[(at - page) / system];
        }
        element = NextFree(element);
    }
    m_walk.counting = element;
    return most;
}

bool CBucketBase::ReleasedSystemPage(PageCount& counts, uintptr_t page, uintptr_t system, int elementSize, int pageSize)
{
    if (counts.released.empty() || system == page)
        return false;
    int8_t& state = counts.released[(system - page) / SystemPageSize()];
    if (state != 0)
        return state == 1;
    // Every element that touches the system page free: those that lie
    // across its edges touch another.
    auto full = [&](uintptr_t at) {
        if (at == page)
            return false;
        const ElementRange range = ElementsTouching(at, elementSize, pageSize);
        return range.count() > 0 &&
               counts.inSystemPage[(at - page) / SystemPageSize()] == static_cast<int>(range.count());
    };
    const uintptr_t size = static_cast<uintptr_t>(elementSize);
    const uintptr_t first = page + FirstElementOffset(elementSize);
    auto allFull = [&](uintptr_t index) {
        const uintptr_t start = first + index * size;
        for (uintptr_t at = SystemPageOf(start); at < start + size; at += SystemPageSize()) {
            if (!full(at))
                return false;
        }
        return true;
    };
    bool released = full(system);
    if (released) {
        const ElementRange range = ElementsTouching(system, elementSize, pageSize);
        released = allFull(range.first) && allFull(range.end - 1);
    }
    state = released ? 1 : 2;
    return released;
}

bool CBucketBase::TouchesReleasedSystemPage(PageCount& counts, uintptr_t page, uintptr_t element, int elementSize,
                                            int pageSize)
{
    // Each is asked, so that every one released is marked.
    bool touches = false;
    for (uintptr_t at = SystemPageOf(element); at < element + static_cast<uintptr_t>(elementSize);
         at += SystemPageSize())
        touches = ReleasedSystemPage(counts, page, at, elementSize, pageSize) || touches;
    return touches;
}

int CBucketBase::ThinRemoved(uintptr_t page) const
{
    auto found = m_thin.find(page);
    return found != m_thin.end() ? found->second.removed : 0;
}

void CBucketBase::SortWalkSlice(int elementSize, int pageSize, int most)
{
    const int perPage = ElementsPerPage(elementSize, pageSize);
    uintptr_t page = 0;
    PageCount* counts = nullptr;
    bool empty = false;
    void* element = m_walk.taken;
    for (; most > 0 && element != nullptr; --most) {
        void* next = NextFree(element);
        if (PageOf(element, pageSize) != page) {
            page = PageOf(element, pageSize);
            counts = &m_walk.freeInPage[page];
            empty = counts->free + ThinRemoved(page) == perPage;
        }
        if (empty) {
            --m_freeCount;
        } else if (TouchesReleasedSystemPage(*counts, page, reinterpret_cast<uintptr_t>(element), elementSize,
                                             pageSize)) {
            --m_freeCount;
            ++counts->thinRemoved;
        } else {
            SetNextFree(element, m_freeList);
            m_freeList = element;
        }
        element = next;
    }
    m_walk.taken = element;
}

void CBucketBase::SetAsideWalkPages(int elementSize, int pageSize)
{
    const int perPage = ElementsPerPage(elementSize, pageSize);
    PageHeader** at = &m_pages;
    while (PageHeader* page = *at) {
        const auto address = reinterpret_cast<uintptr_t>(page);
        auto found = m_walk.freeInPage.find(address);
        if (found == m_walk.freeInPage.end() || found->second.free + ThinRemoved(address) != perPage) {
            at = &page->previous;
            continue;
        }
        // Its system pages taken before go back with it.
        m_thin.erase(address);
        *at = page->previous;
        page->previous = m_setAside;
        m_setAside = page;
    }
    // A page set aside had all its elements dropped as empty: none of its
    // system pages was asked.
    for (const auto& [page, counts] : m_walk.freeInPage) {
        if (counts.thinRemoved == 0)
            continue;
        ThinPage& thin = m_thin[page];
        if (thin.pending.empty())
            m_thinToAdvise.push_back(page);
        for (size_t i = 0; i < counts.released.size(); ++i) {
            if (counts.released[i] == 1)
                thin.pending.push_back(page + i * SystemPageSize());
        }
        thin.removed += counts.thinRemoved;
    }
    m_walk.freeInPage.clear();
}

size_t CBucketBase::AdviseSetAsideImpl(int pageSize, int most)
{
    // Their memory but the system page that holds the header goes back: a
    // call a page, each of which may cost the machine's other cores a flush
    // of their address caches.
    const size_t systemPage = SystemPageSize();
    const size_t kept = std::min(systemPage, static_cast<size_t>(pageSize));
    size_t given = 0;
    for (; most > 0 && m_setAside != nullptr; --most) {
        PageHeader* page = m_setAside;
        m_setAside = page->previous;
        page->previous = m_sparePages;
        m_sparePages = page;
        madvise(reinterpret_cast<char*>(page) + kept, static_cast<size_t>(pageSize) - kept, MADV_DONTNEED);
        given += static_cast<size_t>(pageSize) - kept;
    }
    // Then the system pages of pages in use, a call a run of neighbours.
    // A page taken back or set aside since it was listed has none pending.
    for (; most > 0 && !m_thinToAdvise.empty(); --most) {
        auto found = m_thin.find(m_thinToAdvise.back());
        m_thinToAdvise.pop_back();
        if (found == m_thin.end())
            continue;
        std::vector<uintptr_t>& pending = found->second.pending;
        for (size_t i = 0; i < pending.size();) {
            size_t end = i + 1;
            while (end < pending.size() && pending[end] == pending[end - 1] + systemPage)
                ++end;
            madvise(reinterpret_cast<void*>(pending[i]), (end - i) * systemPage, MADV_DONTNEED);
            given += (end - i) * systemPage;
            i = end;
        }
        std::vector<uintptr_t>& done = found->second.given;
        done.insert(done.end(), pending.begin(), pending.end());
        pending.clear();
    }
    return given;
}

void CBucketBase::RestoreThinPage(int elementSize, int pageSize)
{
    auto found = m_thin.begin();
    ThinPage& thin = found->second;
    std::vector<uintptr_t> systems = std::move(thin.given);
    systems.insert(systems.end(), thin.pending.begin(), thin.pending.end());
    std::sort(systems.begin(), systems.end());
    const uintptr_t first = found->first + FirstElementOffset(elementSize);
    // An element across two of them goes back once.
    uintptr_t next = 0;
    int restored = 0;
    for (uintptr_t system : systems) {
        const ElementRange range = ElementsTouching(system, elementSize, pageSize);
        for (uintptr_t index = std::max(range.first, next); index < range.end; ++index) {
            void* element = reinterpret_cast<void*>(first + index * static_cast<uintptr_t>(elementSize));
            POOL_POISON(element, elementSize);
            SetNextFree(element, m_freeList);
            m_freeList = element;
            ++restored;
        }
        next = std::max(next, range.end);
    }
    m_freeCount += restored;
    m_thin.erase(found);
}

void CBucketBase::ReleasePages()
{
    while (m_pages != nullptr) {
        PageHeader* previous = m_pages->previous;
        free(m_pages);
        m_pages = previous;
    }
    for (PageHeader** list : {&m_sparePages, &m_setAside}) {
        while (*list != nullptr) {
            PageHeader* previous = (*list)->previous;
            free(*list);
            *list = previous;
        }
    }
    ResetImpl();
    m_freeCount = 0;
}

void CBucketBase::ResetImpl()
{
    m_pages = nullptr;
    m_sparePages = nullptr;
    m_setAside = nullptr;
    m_freeList = nullptr;
    m_walk.taken = nullptr;
    m_walk.counting = nullptr;
    m_walk.freeInPage.clear();
    m_thin.clear();
    m_thinToAdvise.clear();
    m_inUse = 0;
}

// ---------------------------------------------------------------------------
// Entry points

namespace {

ThreadCache::~ThreadCache()
{
    t_cacheClosed = true;
    ManagerGuard guard(ManagerLock());
    for (int c = 0; c < kSizeClassCount; ++c) {
        const size_t elementSize = kSizeClasses[c].size;
        while (void* block = head[c]) {
            POOL_UNPOISON(block, elementSize);
            head[c] = *static_cast<void**>(block);
            g_classPools[c]->Free(block);
        }
        count[c] = 0;
    }
}

}  // namespace

namespace {

// Hands "Memory allocation failed" to the services' report, which normally
// ends the program; called without the lock.
void ReportAllocationFailure(size_t size)
{
    char text[1024];
    snprintf(text, sizeof text, "Memory allocation failed: Attempting to allocate %llu bytes\n",
             static_cast<unsigned long long>(size));
    g_VmServices.allocationFailed(text, 1);
}

}  // namespace

void* MemAlloc(size_t size, const char* file, int line, bool clear)
{
    (void)file;
    (void)line;
    if (size == 0)
        return nullptr;
    if (size <= kLargestClass && !t_cacheClosed) {
        ThreadCache& cache = t_cache;
        const int c = ClassOfSize(size);
        if (void* cached = cache.head[c]) {
            const size_t elementSize = kSizeClasses[c].size;
            POOL_UNPOISON(cached, elementSize);
            cache.head[c] = *static_cast<void**>(cached);
            --cache.count[c];
            if (clear)
                memset(cached, 0, size);
            return cached;
        }
    }
    void* block;
    {
        ManagerGuard guard(ManagerLock());
        block = Alloc_Core(size);
    }
    if (block == nullptr) {
        ReportAllocationFailure(size);
        return nullptr;
    }
    if (clear)
        memset(block, 0, size);
    return block;
}

void MemFree(void* block)
{
    if (block == nullptr)
        return;
    if (g_poolsSetUp && !t_cacheClosed) {
        CBucketBase* owner = PageTable_Find(block);
        const size_t elementSize = owner != nullptr ? static_cast<size_t>(owner->ElementSize()) : 0;
        if (elementSize != 0 && elementSize <= kLargestClass) {
            ThreadCache& cache = t_cache;
            const int c = ClassOfSize(elementSize);
            if (static_cast<size_t>(cache.count[c]) * elementSize < kThreadCacheBytes) {
                *static_cast<void**>(block) = cache.head[c];
                POOL_POISON(block, elementSize);
                cache.head[c] = block;
                ++cache.count[c];
                return;
            }
        }
    }
    ManagerGuard guard(ManagerLock());
    if (g_poolsSetUp) {
        if (CBucketBase* owner = PageTable_Find(block)) {
            if (owner->Free(block))
                return;
        }
    }
    if (void* underlying = AlignedBlock_Underlying(block)) {
        AlignedBlocks().erase(block);
        Heap_Free(underlying);
        return;
    }
    if (HeapBlocks().count(block) != 0) {
        Heap_Free(block);
        return;
    }
    // A block from the system heap that the manager never saw.
    free(block);
}

namespace {

void* Realloc(void* block, size_t size, const char* file, int line, bool clear)
{
    if (block == nullptr)
        return MemAlloc(size, file, line, clear);
    ManagerGuard guard(ManagerLock());
    size_t oldSize;
    CBucketBase* owner = g_poolsSetUp ? PageTable_Find(block) : nullptr;
    if (owner != nullptr) {
        oldSize = owner->ElementSize();
    } else if (void* underlying = AlignedBlock_Underlying(block)) {
        return AlignedBlock_Realloc(block, underlying, size);
    } else if (HeapBlocks().count(block) != 0) {
        void* grown = Heap_Grow(block, size, clear);
        if (grown == nullptr) {
            guard.Release();
            ReportAllocationFailure(size);
        }
        return grown;
    } else {
        DebugConsole->Output("Why are we reallocing a block that we didn't alloc?!\n");
        abort();
    }
    if (oldSize >= size)
        return block;
    void* grown = MemAlloc(size, file, line, clear);
    if (grown != nullptr) {
        memcpy(grown, block, oldSize);
        MemFree(block);
    }
    return grown;
}

}  // namespace

void* MemRealloc(void* block, size_t size, const char* file, int line)
{
    return Realloc(block, size, file, line, true);
}

void* MemReallocUncleared(void* block, size_t size, const char* file, int line)
{
    return Realloc(block, size, file, line, false);
}

void* MemAllocAligned(size_t size, size_t alignment, const char* file, int line, bool clear)
{
    (void)file;
    (void)line;
    if (size == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment - 1 > SIZE_MAX - size)
        return nullptr;
    ManagerGuard guard(ManagerLock());
    // From the heap even where a pool serves the size: the block must carry
    // the header to be owned, and a pool cannot take an element back from a
    // start moved into it.
    void* underlying = Heap_Alloc(size + alignment - 1);
    if (underlying == nullptr)
        return nullptr;
    const uintptr_t base = reinterpret_cast<uintptr_t>(underlying);
    const uintptr_t start = (base + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
    if (start != base) {
        // The heap block is aligned to 8 bytes at least, so a moved start
        // lies 8 bytes in at least and the marker words are the block's own.
        auto* words = reinterpret_cast<uint32_t*>(start) - 2;
        words[0] = kAlignedMarker;
        words[1] = static_cast<uint32_t>(start - base) | kAlignedDistanceBit;
    }
    AlignedBlocks().emplace(reinterpret_cast<void*>(start), underlying);
    if (clear)
        memset(reinterpret_cast<void*>(start), 0, size);
    return reinterpret_cast<void*>(start);
}

bool MemIsOwned(const void* block)
{
    if (block == nullptr)
        return false;
    ManagerGuard guard(ManagerLock());
    return OwnedHeapBlock(block) != nullptr;
}

bool MemIsManaged(const void* block)
{
    if (block == nullptr)
        return false;
    ManagerGuard guard(ManagerLock());
    if (g_poolsSetUp) {
        uintptr_t page = 0;
        if (CBucketBase* owner = PageTable_Find(block, &page)) {
            const int size = owner->ElementSize();
            const uintptr_t offset = reinterpret_cast<uintptr_t>(block) - page;
            const uintptr_t first = static_cast<uintptr_t>(CBucketBase::FirstElementOffset(size));
            return offset >= first && (offset - first) % static_cast<uintptr_t>(size) == 0;
        }
    }
    return OwnedHeapBlock(block) != nullptr;
}

void MemoryManager_Init()
{
    ManagerGuard guard(ManagerLock());
    g_poolsEnabled = true;
}

uint64_t MemoryManager_HeapBytesInUse()
{
    ManagerGuard guard(ManagerLock());
    return g_heapBytesInUse;
}

uint64_t MemoryManager_BigBlockBytesInUse()
{
    ManagerGuard guard(ManagerLock());
    return g_bigBlockBytesInUse;
}

uint64_t MemoryManager_ThreadBigBlockBytesFreed()
{
    return t_bigBlockBytesFreed;
}

namespace {

// malloc_trim walks every free block of the allocator with the allocator's
// own lock held, 40-240 ms after a large drop (a step's whole time), and has
// no form in slices; it takes none of the manager's locks. On the collector
// thread it would hold up the batch a collection waits for.
void TrimInBackground()
{
    static std::atomic<bool> trimming{false};
    if (trimming.exchange(true))
        return;
    auto trim = [] {
        malloc_trim(0);
        trimming.store(false);
    };
    try {
        std::thread(trim).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the trim runs here.
        trim();
    }
}

}  // namespace

int MemoryManager_GiveBackParts()
{
    return kSizeClassCount + 2;
}

bool MemoryManager_GiveBackPart(int part, int pages)
{
    if (part == kSizeClassCount + 1) {
        TrimInBackground();
        return true;
    }
    ManagerGuard guard(ManagerLock());
    if (!g_poolsSetUp || part < 0 || part > kSizeClassCount)
        return true;
    ManagerPools& p = Pools();
    if (part == kSizeClassCount)
        return p.pool16384.GiveBackSomePages(pages);
    bool done = true;
    int index = 0;
    std::apply([&](auto&... pool) { ((done = index++ == part ? pool.GiveBackSomePages(pages) : done), ...); },
               p.classes.pools);
    return done;
}

size_t MemoryManager_GiveBack()
{
    size_t given = 0;
    {
        ManagerGuard guard(ManagerLock());
        if (g_poolsSetUp) {
            ManagerPools& p = Pools();
            std::apply([&given](auto&... pool) { ((given += pool.GiveBackEmptyPages()), ...); }, p.classes.pools);
            given += p.pool16384.GiveBackEmptyPages();
        }
    }
    malloc_trim(0);
    return given;
}

void MemoryManager_DumpTotal()
{
    uint64_t total = MemoryManager_HeapBytesInUse();
    ReleaseConsole->Output("Total memory used = %ld(0x%08lx) bytes\n", static_cast<long>(total),
                           static_cast<unsigned long>(total));
}

void MemoryManager_EnterMainLoop() {}
void MemoryManager_FrameTick()
{
    ++g_frameCount;
}
void MemoryManager_Shutdown() {}
void MemTag_Begin(const char* label)
{
    (void)label;
}
void MemTag_End() {}
// The memory log is never opened in this runtime: events go nowhere.
void MemoryLog_Event(const char* format, ...)
{
    (void)format;
}

void FatalOutOfMemory(size_t size)
{
    g_VmServices.outOfMemoryNotice();
    fprintf(stdout, "Out of Memory allocating %zu bytes\n", size);
    fflush(stdout);
    _Exit(-1);
}
#undef POOL_POISON
#undef POOL_UNPOISON
