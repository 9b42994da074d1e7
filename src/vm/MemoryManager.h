// The engine's memory manager. Every allocation of the engine's own data goes
// through MemAlloc / MemFree / MemRealloc / MemAllocAligned with the calling
// source position. Once MemoryManager_Init has switched the pools on, blocks
// of up to 512 bytes and of exactly 16384 bytes come from fixed-size pools
// (CBucket); every other block comes from the system heap behind a 32-byte
// header that carries two guard words.
//
// The small blocks' pools are sized in steps of 8 bytes up to 64 and four
// steps a doubling above (80, 96, 112, 128, 160, ... 512), so that a block
// wastes at most 7 bytes up to 64 and less than a fifth of its size above:
// a script object (144 bytes) takes a 160-byte block, not a 256-byte one.
//
// The manager keeps its own record of the heap blocks it handed out, so that
// telling its blocks from foreign ones never reads memory in front of an
// arbitrary pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// Allocation entry points. Sizes are limited to 32 bits (less the header);
// a larger request fails like an exhausted heap.
void* MemAlloc(size_t size, const char* file, int line, bool clear);
void MemFree(void* block);
void* MemRealloc(void* block, size_t size, const char* file, int line);
// A block of size bytes whose start is a multiple of alignment (a power of
// two; any other alignment gives null), freed with MemFree. Size 0 gives
// null; so does a failed allocation, which is not handed to the failure
// report. MemRealloc keeps such a block where it is when it holds the size
// asked for and refuses (null, the block kept) to grow it: a moved copy
// would lose the alignment.
void* MemAllocAligned(size_t size, size_t alignment, const char* file, int line, bool clear);

// MemRealloc on the block held in a pointer variable, storing the result back
// (the variable keeps the old block when the allocation failed, and the
// call returns null).
template <typename T>
T* MemReallocPtr(T*& block, size_t size, const char* file, int line)
{
    void* grown = MemRealloc(block, size, file, line);
    if (grown != nullptr)
        block = static_cast<T*>(grown);
    return static_cast<T*>(grown);
}

// True for blocks this manager took from the system heap (directly or
// through MemAllocAligned); false for null, pool blocks and foreign blocks.
bool MemIsOwned(const void* block);
// True for every block the manager handed out and MemFree takes back as its
// own: pool elements as well as heap and aligned blocks. Tables that mix
// their own blocks with pointers into other memory free by this test.
bool MemIsManaged(const void* block);

// Switches the pools on. Blocks taken from the heap before stay valid. The
// process entry calls it first thing; the runner's start calls it again.
void MemoryManager_Init();
// Writes the heap bytes in use to the release console.
void MemoryManager_DumpTotal();
// The sum of the sizes of the live heap blocks.
uint64_t MemoryManager_HeapBytesInUse();
// The sum of the sizes of the live heap blocks over 512 bytes (the pools
// take the smaller ones): what the collector paces itself and bounds the
// heap by, besides objects.
uint64_t MemoryManager_BigBlockBytesInUse();
// The sizes of the heap blocks over 512 bytes that the calling thread has
// freed since it started; takes no lock.
uint64_t MemoryManager_ThreadBigBlockBytesFreed();
// Gives memory the program no longer uses back to the system: the manager's
// pool pages that hold no block in use (set aside, refilled when needed
// again) and the C allocator's free pages (malloc_trim). A walk of every
// pool's free list and of the allocator's free blocks: for a heap that
// shrank a long way, not for every step. Gives the pool bytes given back.
size_t MemoryManager_GiveBack();
// The same a piece at a time, so that a heap that shrank by a gigabyte
// gives it back over some steps rather than in one: part i of
// MemoryManager_GiveBackParts() (each pool, then the C allocator's free
// pages last), up to `pages` of a pool's pages a call (GiveBackSomePages);
// true once the part is done. The last part runs on a thread of its own and
// returns at once; asked for while the one before still runs, it does
// nothing.
int MemoryManager_GiveBackParts();
bool MemoryManager_GiveBackPart(int part, int pages);

// A failed allocation is handed, as "Memory allocation failed: ..." with the
// fatal flag, to the services' report (VmServices.h), which the start-up
// driver fills.

// Hooks that other subsystems call; they do not change allocation.
void MemoryManager_EnterMainLoop();
void MemoryManager_FrameTick();
void MemoryManager_Shutdown();
void MemTag_Begin(const char* label);
void MemTag_End();
void MemoryLog_Event(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The allocation-failure handler of the process: a failed system-heap
// allocation outside the manager (objects, pool pages) ends the program here.
[[noreturn]] void FatalOutOfMemory(size_t size);
// It shows the services' out-of-memory notice first (the platform's message
// box), when there is one.

#define MEM_ALLOC(size) MemAlloc((size), __FILE__, __LINE__, false)
#define MEM_ALLOC_CLEAR(size) MemAlloc((size), __FILE__, __LINE__, true)
#define MEM_REALLOC(block, size) MemRealloc((block), (size), __FILE__, __LINE__)
#define MEM_REALLOC_PTR(var, size) MemReallocPtr((var), (size), __FILE__, __LINE__)

// A block for an object's operator new, which never returns null: the
// manager's block, or the end of the program.
inline void* MemAllocObject(size_t size)
{
    void* block = MEM_ALLOC(size);
    if (block == nullptr)
        FatalOutOfMemory(size);
    return block;
}

// ---------------------------------------------------------------------------
// Block pools. A pool hands out blocks of one size carved from large pages.
// Registered pools (the manager's own) enter their pages in the global page
// table so that MemFree can find the owner of any block; private pools are
// used directly by their owners (interpreter stacks, object member slots).

class CBucketBase {
public:
    virtual ~CBucketBase() = default;
    // Forgets the pages and the free list (pages are not released).
    virtual void Reset() = 0;
    // Checks that every free element (those of a give-back's walk under way
    // too) lies inside one of the pool's pages; returns the number of
    // elements checked. An element outside every page
    // ends the program.
    virtual int ValidateFreeList() = 0;
    virtual int ElementSize() const = 0;
    // Gives a block back. Private pools refuse (false) a block that is not in
    // one of their own pages.
    virtual bool Free(void* block) = 0;

    int InUseCount() const { return m_inUse; }
    // The free elements, those a give-back's walk holds off the free list
    // included.
    int FreeCount() const { return m_freeCount; }
    // Pages kept aside, their memory given back to the system.
    int SparePageCount() const;

    // The alignment of a pool's elements: the largest power of two that
    // divides the element size (the size itself for a power of two). With
    // the manager's classes it is at least the alignment of every type whose
    // size takes the class: such a size is a multiple of its alignment.
    // The free elements a call of GiveBackSomePages walks at most: a few
    // milliseconds of a step.
    static constexpr int kGiveBackWalkSlice = 10000;

    static constexpr int ElementAlignment(int elementSize) { return elementSize & -elementSize; }
    // Where a page's first element starts: the header rounded up to the
    // element alignment. The page holds as many elements as fit after it.
    static constexpr int FirstElementOffset(int elementSize)
    {
        const int alignment = ElementAlignment(elementSize);
        return (static_cast<int>(2 * sizeof(void*)) + alignment - 1) / alignment * alignment;
    }
    static constexpr int ElementsPerPage(int elementSize, int pageSize)
    {
        return (pageSize - FirstElementOffset(elementSize)) / elementSize;
    }

protected:
    struct PageHeader {
        PageHeader* previous;
        CBucketBase* owner;
    };
    void* AllocFromPages(bool clear, int elementSize, int pageSize, bool registered);
    void AddPageImpl(int elementSize, int pageSize, bool registered);
    bool FreeImpl(void* block, int elementSize, int pageSize, bool checkOwnership);
    // True when the block lies in the element area of one of this pool's pages.
    bool InOwnPage(const void* block, int elementSize, int pageSize) const;
    int ValidateImpl(int elementSize, int pageSize);
    void ResetImpl();
    void ReleasePages();
    // Moves every page none of whose elements is in use to m_setAside, its
    // elements off the free list: a walk of the free list of at most `most`
    // elements a call, begun when none is under way; true once it is done.
    bool SetAsideEmptyPagesImpl(int elementSize, int pageSize, int most);
    bool WalkUnderWay() const { return m_walk.taken != nullptr; }
    // The walk's steps, each over at most `most` elements; the count gives
    // the number left of `most`.
    int CountWalkSlice(int elementSize, int pageSize, int most);
    void SortWalkSlice(int elementSize, int pageSize, int most);
    struct PageCount;
    // A system page (the system's own page of memory) whose memory a walk
    // gives back: not its pool page's first, which holds the header, and
    // every element that touches it counted free by the walk, with every
    // other system page those elements touch. `counts` are its pool page's.
    bool ReleasedSystemPage(PageCount& counts, uintptr_t page, uintptr_t system, int elementSize, int pageSize);
    // True when the element touches such a system page: it is dropped from
    // the free list with them.
    bool TouchesReleasedSystemPage(PageCount& counts, uintptr_t page, uintptr_t element, int elementSize, int pageSize);
    // Ends a walk whose elements are all sorted: the pages counted full go to
    // m_setAside, the system pages counted full of the others to m_thin.
    void SetAsideWalkPages(int elementSize, int pageSize);
    // Gives the memory of up to `most` pages of m_setAside back to the
    // system and moves them to m_sparePages, then that of the thin system
    // pages of up to the rest of `most` pool pages; gives the bytes given
    // back.
    size_t AdviseSetAsideImpl(int pageSize, int most);
    // The elements a page lost to m_thin: none for a page not there.
    int ThinRemoved(uintptr_t page) const;
    // Puts the elements of a thin page's system pages back on the free list
    // and forgets the page's entry.
    void RestoreThinPage(int elementSize, int pageSize);
    bool NothingToAdvise() const { return m_setAside == nullptr && m_thinToAdvise.empty(); }

    PageHeader* m_pages = nullptr;
    // Pages whose elements were all free, set aside with their memory given
    // back to the system (madvise): still the pool's and still registered,
    // they are taken again, refilled, before a new page is made.
    PageHeader* m_sparePages = nullptr;
    // Pages whose elements were all free, set aside with their memory not
    // given back yet: taken before those of m_sparePages.
    PageHeader* m_setAside = nullptr;
    void* m_freeList = nullptr;
    // A walk's count of a page: its elements taken, those that touch each of
    // its system pages (none counted for a page of one system page or less),
    // whether each system page's memory goes back (0 not asked yet, 1 it
    // goes, 2 it stays), and the elements dropped with those.
    struct PageCount {
        int free = 0;
        int thinRemoved = 0;
        std::vector<int> inSystemPage;
        std::vector<int8_t> released;
    };
    // A walk of the free list that sets the empty pages aside, in slices
    // across calls while the pool serves the program. It takes the whole
    // free list off the pool (the pool then fills pages as when its list is
    // empty), counts each page's elements on it, then gives back to the free
    // list the elements of every page not all on it: a page whose elements
    // were all free as the walk began and which no one could take since.
    // Of the others, the elements that touch a system page whose memory goes
    // back (ReleasedSystemPage) stay off it too. What is freed meanwhile goes
    // to the free list, its page kept.
    struct FreeListWalk {
        // The elements taken off the free list not yet sorted; null: no walk.
        void* taken = nullptr;
        // The next element to count; null once all are counted.
        void* counting = nullptr;
        // A page's count, by its address.
        std::unordered_map<uintptr_t, PageCount> freeInPage;
    };
    FreeListWalk m_walk;
    // Pages in use some of whose memory pages of the system held only free
    // elements at a walk: a page with a block in use pins all of its memory
    // (a game's survivors, a few in each page, held hundreds of megabytes of
    // pages some 2 % in use), while the system takes memory back by its own
    // smaller pages. Those system pages' elements are off the free list, and
    // their memory is given back; the page's entry is taken back whole, its
    // elements put back on the list, when the list is empty and no walk is
    // under way (a walk counts each page's free elements with what its entry
    // lost). By the page's address.
    struct ThinPage {
        int removed = 0;
        // Their memory given back, and not yet.
        std::vector<uintptr_t> given;
        std::vector<uintptr_t> pending;
    };
    std::unordered_map<uintptr_t, ThinPage> m_thin;
    // Pages of m_thin with system pages pending, in the order they came.
    std::vector<uintptr_t> m_thinToAdvise;
    int m_inUse = 0;
    int m_freeCount = 0;
};

template <int ElementSizeV, int PageSizeV, int Registered>
class CBucket final : public CBucketBase {
    static_assert(ElementSizeV >= 8 && ElementSizeV % 8 == 0,
                  "pool elements hold a free-list link and are aligned to 8 bytes at least");
    static_assert((PageSizeV & (PageSizeV - 1)) == 0 && PageSizeV >= 2 * ElementSizeV,
                  "pages are aligned to their size and hold at least one element");
    static_assert(Registered == 0 || PageSizeV >= 131072, "the page map covers registered pages in 128 KiB steps");

public:
    CBucket() = default;
    // A private pool gives its pages back when it goes; the manager's own
    // pools live as long as the process and never do.
    ~CBucket() override
    {
        if (Registered == 0)
            ReleasePages();
    }
    CBucket(const CBucket&) = delete;
    CBucket& operator=(const CBucket&) = delete;

    static constexpr int kElementSize = ElementSizeV;
    static constexpr int kPageSize = PageSizeV;
    static constexpr int kElementsPerPage = ElementsPerPage(ElementSizeV, PageSizeV);

    void* Alloc(bool clear) { return AllocFromPages(clear, ElementSizeV, PageSizeV, Registered != 0); }
    void AddPage() { AddPageImpl(ElementSizeV, PageSizeV, Registered != 0); }
    // Sets aside every page none of whose elements is in use, its memory
    // given back to the system, and gives back the memory of every system
    // page of the others that holds none; gives the bytes given back.
    size_t GiveBackEmptyPages()
    {
        // A walk under way is finished first: what was freed since it began
        // is counted by the whole walk after.
        if (WalkUnderWay())
            SetAsideEmptyPagesImpl(ElementSizeV, PageSizeV, INT32_MAX);
        SetAsideEmptyPagesImpl(ElementSizeV, PageSizeV, INT32_MAX);
        return AdviseSetAsideImpl(PageSizeV, INT32_MAX);
    }
    // The same a few pages at a time: the first calls set the empty pages
    // aside (a walk of the free list, kGiveBackWalkSlice elements a call),
    // and each after gives up to `most` of them back; true once none is
    // left.
    bool GiveBackSomePages(int most)
    {
        if ((WalkUnderWay() || NothingToAdvise()) &&
            !SetAsideEmptyPagesImpl(ElementSizeV, PageSizeV, kGiveBackWalkSlice))
            return false;
        AdviseSetAsideImpl(PageSizeV, most);
        return NothingToAdvise();
    }
    void Reset() override { ResetImpl(); }
    int ValidateFreeList() override { return ValidateImpl(ElementSizeV, PageSizeV); }
    int ElementSize() const override { return ElementSizeV; }
    bool Free(void* block) override { return FreeImpl(block, ElementSizeV, PageSizeV, Registered == 0); }
    // Gives back a block this pool handed out, unchecked: a private pool's
    // check walks its pages.
    void FreeOwn(void* block) { FreeImpl(block, ElementSizeV, PageSizeV, false); }
};
