// The memory manager: pool and heap boundaries, reuse order, reallocation,
// aligned blocks, totals and the failure path. What holds before
// MemoryManager_Init, and on a pool's first page, is checked in a fresh
// process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "FreshProcess.h"
#include "vm/MemoryManager.h"
#include "vm/TextBuffer.h"
#include "vm/VmServices.h"

namespace {

bool IsAligned(const void* p, uintptr_t alignment)
{
    return (reinterpret_cast<uintptr_t>(p) & (alignment - 1)) == 0;
}

TEST(MemoryManager, ZeroSizeAndNull)
{
    EXPECT_EQ(MemAlloc(0, __FILE__, __LINE__, true), nullptr);
    EXPECT_EQ(MemAllocAligned(0, 16, __FILE__, __LINE__, true), nullptr);
    MemFree(nullptr);
    EXPECT_FALSE(MemIsOwned(nullptr));
}

void SmallBlocksComeFromTheHeapUntilPoolsAreOn()
{
    uint64_t before = MemoryManager_HeapBytesInUse();
    void* early = MEM_ALLOC(16);
    EXPECT_TRUE(MemIsOwned(early));
    EXPECT_EQ(MemoryManager_HeapBytesInUse(), before + 16);

    MemoryManager_Init();
    void* pooled = MEM_ALLOC(16);
    EXPECT_FALSE(MemIsOwned(pooled));
    EXPECT_TRUE(IsAligned(pooled, 16));

    MemFree(early);
    MemFree(pooled);
    EXPECT_EQ(MemoryManager_HeapBytesInUse(), before);
}

TEST(MemoryManager, SmallBlocksComeFromTheHeapUntilPoolsAreOn)
{
    EXPECT_IN_FRESH_PROCESS(SmallBlocksComeFromTheHeapUntilPoolsAreOn());
}

TEST(MemoryManager, PoolAndHeapBoundaries)
{
    MemoryManager_Init();
    struct Case {
        size_t size;
        bool fromHeap;
        uintptr_t alignment;
    } cases[] = {
        // A pool block is aligned to the largest power of two that divides
        // its class: 24 -> 8, 112 -> 16, 160 -> 32, 320 -> 64.
        {1, false, 8},    {8, false, 8},     {9, false, 16},        {20, false, 8},
        {100, false, 16}, {144, false, 32},  {300, false, 64},      {512, false, 512},
        {513, true, 16},  {16383, true, 16}, {16384, false, 16384}, {16385, true, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        uint64_t before = MemoryManager_HeapBytesInUse();
        auto* block = static_cast<unsigned char*>(MEM_ALLOC_CLEAR(c.size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(MemIsOwned(block), c.fromHeap);
        EXPECT_TRUE(IsAligned(block, c.alignment));
        EXPECT_EQ(MemoryManager_HeapBytesInUse(), before + (c.fromHeap ? c.size : 0));
        for (size_t i = 0; i < c.size; ++i)
            ASSERT_EQ(block[i], 0) << "byte " << i;
        MemFree(block);
        EXPECT_EQ(MemoryManager_HeapBytesInUse(), before);
    }
}

TEST(MemoryManager, SmallBlocksTakeTheSmallestClassThatHoldsThem)
{
    // Steps of 8 bytes up to 64, four a doubling above. A block holds its
    // class's size: it grows in place up to it, and moves past it.
    MemoryManager_Init();
    struct Case {
        size_t size;
        size_t holds;
    } cases[] = {
        {1, 8},     {9, 16},    {17, 24},   {25, 32},   {33, 40},   {41, 48},   {49, 56},
        {57, 64},   {65, 80},   {81, 96},   {97, 112},  {113, 128}, {129, 160}, {144, 160},
        {161, 192}, {193, 224}, {225, 256}, {257, 320}, {321, 384}, {385, 448}, {449, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        void* block = MEM_ALLOC(c.size);
        EXPECT_EQ(MEM_REALLOC(block, c.holds), block);
        void* moved = MEM_REALLOC(block, c.holds + 1);
        EXPECT_NE(moved, block);
        MemFree(moved);
    }
}

TEST(MemoryManager, NewPageHandsOutHighestElementFirstAndReusesFreedOnes)
{
    // The 64-byte pool's first page: nothing taken from it yet.
    EXPECT_IN_FRESH_PROCESS({
        MemoryManager_Init();
        void* first = MEM_ALLOC(64);
        void* second = MEM_ALLOC(64);
        EXPECT_EQ(static_cast<char*>(first) - static_cast<char*>(second), 64);
        MemFree(first);
        EXPECT_EQ(MEM_ALLOC(64), first);
        MemFree(first);
        MemFree(second);
        // The same in a class between two powers of two.
        void* third = MEM_ALLOC(150);
        void* fourth = MEM_ALLOC(150);
        EXPECT_EQ(static_cast<char*>(third) - static_cast<char*>(fourth), 160);
        MemFree(third);
        MemFree(fourth);
    });
}

TEST(MemoryManager, OwnedAndManagedBlocks)
{
    MemoryManager_Init();
    auto* pooled = static_cast<char*>(MEM_ALLOC(32));
    // A 160-byte block: 32 bytes into it is aligned as a block would be,
    // but no block starts there.
    auto* pooled160 = static_cast<char*>(MEM_ALLOC(160));
    auto* heap = static_cast<char*>(MEM_ALLOC(1000));
    auto* aligned = static_cast<char*>(MemAllocAligned(64, 256, __FILE__, __LINE__, false));
    void* foreign = malloc(32);
    struct Case {
        const void* block;
        bool owned;
        bool managed;
    } cases[] = {
        {pooled, false, true},          {pooled + 8, false, false},  {pooled160, false, true},
        {pooled160 + 32, false, false}, {heap, true, true},          {heap + 8, false, false},
        {aligned, true, true},          {aligned + 8, false, false}, {foreign, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MemIsOwned(c.block), c.owned) << (&c - cases);
        EXPECT_EQ(MemIsManaged(c.block), c.managed) << (&c - cases);
    }
    MemFree(pooled);
    MemFree(pooled160);
    MemFree(heap);
    MemFree(aligned);
    free(foreign);
}

TEST(MemoryManager, ForeignBlockIsGivenBackWithoutTouchingTheTotal)
{
    MemoryManager_Init();
    uint64_t before = MemoryManager_HeapBytesInUse();
    void* foreign = malloc(100);
    EXPECT_FALSE(MemIsOwned(foreign));
    MemFree(foreign);
    EXPECT_EQ(MemoryManager_HeapBytesInUse(), before);
}

TEST(MemoryManager, ReallocKeepsOrGrowsWithZeroFill)
{
    MemoryManager_Init();
    // A block's old size is what it holds: its pool class, or the size asked
    // for on the heap. Bytes past it in a grown block read zero.
    // A heap block grows in place when the C library can, so it may or may
    // not move.
    enum class Block { Same, Moved, Either };
    struct Case {
        size_t from;
        size_t oldSize;
        size_t to;
        Block block;
    } cases[] = {
        {40, 40, 10, Block::Same},    {40, 40, 0, Block::Same},        {40, 40, 40, Block::Same},
        {40, 40, 41, Block::Moved},   {150, 160, 160, Block::Same},    {150, 160, 200, Block::Moved},
        {600, 600, 100, Block::Same}, {600, 600, 5000, Block::Either}, {16384, 16384, 16385, Block::Moved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        auto* block = static_cast<unsigned char*>(MEM_ALLOC(c.from));
        memset(block, 0xAB, c.from);
        auto* result = static_cast<unsigned char*>(MEM_REALLOC(block, c.to));
        ASSERT_NE(result, nullptr);
        if (c.block != Block::Either) {
            EXPECT_EQ(result == block, c.block == Block::Same);
        }
        for (size_t i = 0; i < c.from; ++i)
            ASSERT_EQ(result[i], 0xAB) << "byte " << i;
        for (size_t i = c.oldSize; i < c.to; ++i)
            ASSERT_EQ(result[i], 0) << "byte " << i;
        MemFree(result);
    }
}

TEST(MemoryManager, AHeapBlockGrownStepByStepKeepsItsBytesAndItsAccount)
{
    MemoryManager_Init();
    const uint64_t before = MemoryManager_HeapBytesInUse();
    auto* block = static_cast<uint32_t*>(MEM_ALLOC(1024 * sizeof(uint32_t)));
    for (uint32_t i = 0; i < 1024; ++i)
        block[i] = i;
    // Grown as an array row filled in order grows: one element at a time
    // where the C library grows a small block in place, and across 128 KiB,
    // where it turns to a mapping of its own; in strides of an odd number of
    // elements in between (a grown block that sanitizers always move costs a
    // copy of the whole block per step).
    struct Stretch {
        uint32_t upTo;  // elements
        uint32_t stride;
    } stretches[] = {
        {6000, 1},
        {32768 - 512, 97},
        {32768 + 512, 1},
        {40000, 61},
    };
    uint32_t count = 1024;
    for (const Stretch& stretch : stretches) {
        while (count < stretch.upTo) {
            const uint32_t grown = std::min(count + stretch.stride, stretch.upTo);
            block = static_cast<uint32_t*>(MEM_REALLOC(block, grown * sizeof(uint32_t)));
            ASSERT_NE(block, nullptr);
            for (; count < grown; ++count) {
                ASSERT_EQ(block[count], 0u) << "new element " << count << " reads zero";
                block[count] = count;
            }
        }
    }
    ASSERT_EQ(count, 40000u);
    for (uint32_t i = 0; i < 40000; ++i)
        ASSERT_EQ(block[i], i);
    EXPECT_TRUE(MemIsOwned(block));
    EXPECT_EQ(MemoryManager_HeapBytesInUse(), before + 40000 * sizeof(uint32_t));
    MemFree(block);
    EXPECT_EQ(MemoryManager_HeapBytesInUse(), before);
}

TEST(MemoryManager, ReallocOfNullIsAClearedAllocation)
{
    auto* block = static_cast<unsigned char*>(MEM_REALLOC(nullptr, 700));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(block[i], 0);
    int* held = nullptr;
    ASSERT_NE(MEM_REALLOC_PTR(held, 4 * sizeof(int)), nullptr);
    EXPECT_NE(held, nullptr);
    MemFree(held);
    MemFree(block);
}

TEST(MemoryManagerDeathTest, ReallocOfAForeignBlockStopsTheProgram)
{
    void* foreign = malloc(32);
    // The report goes to the debug console on standard output.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            MEM_REALLOC(foreign, 64);
        },
        "Why are we reallocing a block that we didn't alloc");
    free(foreign);
}

TEST(MemoryManager, DumpTotalReportsHeapBytes)
{
    MemoryManager_Init();
    auto total = [] {
        testing::internal::CaptureStdout();
        MemoryManager_DumpTotal();
        std::string text = testing::internal::GetCapturedStdout();
        long value = -1;
        EXPECT_EQ(sscanf(text.c_str(), "Total memory used = %ld(0x", &value), 1) << text;
        return value;
    };
    long before = total();
    void* block = MEM_ALLOC(1000);
    EXPECT_EQ(total(), before + 1000);
    MemFree(block);
}

std::string g_failureText;
int g_failureFatal = -1;

TEST(MemoryManager, FailedAllocationIsHandedToTheServicesReport)
{
    g_VmServices.allocationFailed = [](const char* text, int fatal) {
        g_failureText = text;
        g_failureFatal = fatal;
    };
    struct Case {
        size_t size;
        const char* text;
    } cases[] = {
        {0xFFFFFFF0u, "Memory allocation failed: Attempting to allocate 4294967280 bytes\n"},
        {size_t(5) << 30, "Memory allocation failed: Attempting to allocate 5368709120 bytes\n"},
    };
    for (const Case& c : cases) {
        g_failureText.clear();
        EXPECT_EQ(MEM_ALLOC(c.size), nullptr);
        EXPECT_EQ(g_failureText, c.text);
        EXPECT_EQ(g_failureFatal, 1);
    }
    // Growing a heap block that cannot grow reports the same way and keeps
    // the block.
    auto* block = static_cast<char*>(MEM_ALLOC(1000));
    block[999] = 'z';
    g_failureText.clear();
    EXPECT_EQ(MEM_REALLOC(block, 0xFFFFFFF0u), nullptr);
    EXPECT_EQ(g_failureText, "Memory allocation failed: Attempting to allocate 4294967280 bytes\n");
    EXPECT_EQ(block[999], 'z');
    MemFree(block);
    g_VmServices.allocationFailed = VmServices().allocationFailed;
}

// An aligned block takes size + alignment - 1 bytes from the heap, whatever
// its size class, and starts at a multiple of the alignment; a start that had
// to move is marked with the distance back to the heap block under it. It is
// owned and freed whole. A size of 0, an alignment that is not a power of two
// and a failed allocation give null, without the failure report.
TEST(MemoryManager, AlignedBlocks)
{
    MemoryManager_Init();
    g_VmServices.allocationFailed = [](const char* text, int fatal) {
        g_failureText = text;
        g_failureFatal = fatal;
    };
    g_failureText.clear();
    struct Case {
        size_t size;
        size_t alignment;
        bool given;
    } cases[] = {
        {100, 128, true},   {1, 1, true},      {40, 64, true},           {100, 8, true},
        {5000, 4096, true}, {16384, 16, true}, {100, 65536, true},       {0, 128, false},
        {100, 0, false},    {100, 24, false},  {0xFFFFFFF0u, 16, false}, {16, size_t(1) << 63, false},
    };
    int marked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " aligned to " << c.alignment);
        const uint64_t before = MemoryManager_HeapBytesInUse();
        auto* block = static_cast<unsigned char*>(MemAllocAligned(c.size, c.alignment, __FILE__, __LINE__, true));
        if (!c.given) {
            EXPECT_EQ(block, nullptr);
            continue;
        }
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(IsAligned(block, c.alignment));
        EXPECT_TRUE(MemIsOwned(block));
        EXPECT_EQ(MemoryManager_HeapBytesInUse(), before + c.size + c.alignment - 1);
        EXPECT_EQ(std::count(block, block + c.size, 0), static_cast<long>(c.size)) << "cleared";
        uint32_t words[2];
        memcpy(words, block - sizeof words, sizeof words);
        if (words[0] == 0x1234ABCDu) {
            ++marked;
            const uint32_t distance = words[1] & 0x7FFFFFFFu;
            EXPECT_NE(words[1] & 0x80000000u, 0u);
            EXPECT_GT(distance, 0u);
            EXPECT_LT(distance, c.alignment);
            EXPECT_TRUE(MemIsOwned(block - distance)) << "the marked distance leads to the heap block";
        }
        MemFree(block);
        EXPECT_EQ(MemoryManager_HeapBytesInUse(), before) << "freed whole";
    }
    EXPECT_GT(marked, 0) << "some start had to move";
    EXPECT_EQ(g_failureText, "");
    g_VmServices.allocationFailed = VmServices().allocationFailed;
}

// An aligned block keeps its place when asked for no more than it holds, but
// it never moves: a moved copy would lose its alignment.
TEST(MemoryManager, ReallocOfAnAlignedBlockNeverLosesIt)
{
    MemoryManager_Init();
    auto* block = static_cast<unsigned char*>(MemAllocAligned(100, 128, __FILE__, __LINE__, false));
    memset(block, 0x5A, 100);
    EXPECT_EQ(MEM_REALLOC(block, 50), block);
    EXPECT_EQ(MEM_REALLOC(block, 100), block);
    EXPECT_EQ(MEM_REALLOC(block, 100000), nullptr);
    EXPECT_EQ(std::count(block, block + 100, 0x5A), 100);
    MemFree(block);
}

TEST(MemoryManager, BlocksOfManyPagesAreFoundByTheirAddress)
{
    // Three pages' worth of 8-byte blocks, given back in an order unlike
    // the one they came in: each is found in its page and the pool takes
    // every one back.
    MemoryManager_Init();
    const int count = 3 * 16382;
    std::vector<void*> blocks(count);
    for (void*& block : blocks) {
        block = MEM_ALLOC(8);
        ASSERT_NE(block, nullptr);
    }
    for (int i = 0; i < count; i += 97)
        EXPECT_TRUE(MemIsManaged(blocks[i]));
    for (int i = 0; i < count; ++i)
        MemFree(blocks[(static_cast<int64_t>(i) * 7919) % count]);
    for (int i = 0; i < count; ++i)
        blocks[i] = MEM_ALLOC(8);
    for (void* block : blocks)
        MemFree(block);
}

TEST(MemoryManager, ThreadsTakeAndGiveBackBlocksTogether)
{
    // The lock is re-entrant for its holder and exclusive between threads:
    // two threads churning the same pools end with every block given back.
    MemoryManager_Init();
    auto churn = [](int seed) {
        std::vector<void*> held;
        for (int i = 0; i < 20000; ++i) {
            const size_t size = 8u << ((i + seed) % 4);
            void* block = MEM_ALLOC_CLEAR(size);
            static_cast<char*>(block)[size - 1] = static_cast<char>(seed);
            held.push_back(block);
            if (held.size() > 64) {
                MemFree(held.front());
                held.erase(held.begin());
            }
        }
        for (void* block : held)
            MemFree(block);
    };
    std::thread other(churn, 1);
    churn(2);
    other.join();
    void* block = MEM_ALLOC(16);
    EXPECT_TRUE(MemIsManaged(block));
    MemFree(block);
}

TEST(MemoryManager, TheTrimOnAThreadOfItsOwnRunsBesideTheThreadsAllocating)
{
    // The give-back's last part runs on a thread of its own while the game
    // goes on allocating and freeing, big blocks (the C allocator's) and
    // small (the pools'): asked again while one runs, it does nothing.
    MemoryManager_Init();
    std::vector<void*> held;
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 200; ++i) {
            const size_t size = i % 2 == 0 ? 24 : 4096 + 64 * static_cast<size_t>(i);
            void* block = MEM_ALLOC_CLEAR(size);
            static_cast<char*>(block)[size - 1] = static_cast<char>(i);
            held.push_back(block);
        }
        std::vector<void*> kept;
        for (size_t i = 0; i < held.size(); ++i) {
            if (i % 2 == 0)
                MemFree(held[i]);
            else
                kept.push_back(held[i]);
        }
        held.swap(kept);
        MemoryManager_GiveBackPart(MemoryManager_GiveBackParts() - 1, 1);
    }
    for (void* block : held)
        MemFree(block);
    void* block = MEM_ALLOC(16);
    EXPECT_TRUE(MemIsManaged(block));
    MemFree(block);
}

TEST(MemoryManager, BlocksCachedByAThreadGoBackToTheirPoolWhenTheThreadEnds)
{
    // Blocks made on this thread and given back on another wait in that
    // thread's cache; when it ends they return to the pool, whose next
    // blocks (LIFO) on a third thread are exactly those, each handed out once.
    MemoryManager_Init();
    std::vector<void*> made(100);
    for (void*& block : made)
        block = MEM_ALLOC(48);
    std::thread([&made] {
        for (void* block : made)
            MemFree(block);
    }).join();
    std::vector<void*> again(made.size());
    std::thread([&again] {
        for (void*& block : again)
            block = MEM_ALLOC(44);  // the same class
    }).join();
    std::sort(made.begin(), made.end());
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, made);
    for (void* block : again)
        MemFree(block);
}

TEST(MemoryManager, PrivatePoolRefusesBlocksOutsideItsPages)
{
    CBucket<32768, 1048576, 0> stacks;
    EXPECT_EQ(decltype(stacks)::kElementsPerPage, 31);
    void* a = stacks.Alloc(true);
    EXPECT_TRUE(IsAligned(a, 32768));
    EXPECT_EQ(stacks.InUseCount(), 1);
    EXPECT_EQ(stacks.ValidateFreeList(), 30);

    char local[16];
    EXPECT_FALSE(stacks.Free(local));
    EXPECT_EQ(stacks.InUseCount(), 1);
    EXPECT_TRUE(stacks.Free(a));
    EXPECT_EQ(stacks.FreeCount(), 31);
    EXPECT_EQ(stacks.ValidateFreeList(), 31);
}

// Pages whose elements are all free are set aside, their memory given
// back; a page with one element in use stays, and so does the memory of
// that element alone (here a system page each, the first the header's).
// The free elements of a page kept are taken again first, then a page set
// aside, refilled, and their elements serve.
TEST(MemoryManager, APoolGivesBackItsEmptyPagesAndTakesThemAgain)
{
    using Pool = CBucket<4096, 131072, 0>;
    ASSERT_EQ(sysconf(_SC_PAGESIZE), 4096);
    Pool pool;
    constexpr int kPerPage = Pool::kElementsPerPage;
    std::vector<void*> blocks;
    for (int i = 0; i < 3 * kPerPage; ++i)
        blocks.push_back(pool.Alloc(false));
    // The first page's elements all freed, and all but one of the second's.
    for (int i = 0; i < 2 * kPerPage - 1; ++i)
        pool.FreeOwn(blocks[i]);
    EXPECT_EQ(pool.GiveBackEmptyPages(), (131072u - 4096) + (kPerPage - 1) * 4096u);
    EXPECT_EQ(pool.SparePageCount(), 1);
    EXPECT_EQ(pool.FreeCount(), 0);
    EXPECT_EQ(pool.ValidateFreeList(), 0);
    EXPECT_EQ(pool.GiveBackEmptyPages(), 0u) << "nothing more is empty";
    for (int i = 0; i < kPerPage - 1; ++i) {
        blocks[i] = pool.Alloc(false);
        static_cast<char*>(blocks[i])[4095] = 1;
    }
    EXPECT_EQ(pool.SparePageCount(), 1);
    void* again = pool.Alloc(true);
    EXPECT_EQ(pool.SparePageCount(), 0);
    EXPECT_TRUE(
        std::all_of(static_cast<char*>(again), static_cast<char*>(again) + 4096, [](char c) { return c == 0; }));
    EXPECT_EQ(pool.ValidateFreeList(), kPerPage - 1);
    EXPECT_EQ(pool.InUseCount(), 2 * kPerPage + 1);
}

// The same a page a call: the first call sets every empty page aside and
// gives one back, each later one another, true once none is left; a page
// needed meanwhile is one set aside, its memory still held.
TEST(MemoryManager, APoolGivesBackItsEmptyPagesAPageACall)
{
    using Pool = CBucket<4096, 131072, 0>;
    Pool pool;
    constexpr int kPerPage = Pool::kElementsPerPage;
    std::vector<void*> blocks;
    for (int i = 0; i < 4 * kPerPage; ++i)
        blocks.push_back(pool.Alloc(false));
    for (int i = 0; i < 3 * kPerPage; ++i)
        pool.FreeOwn(blocks[i]);
    EXPECT_FALSE(pool.GiveBackSomePages(1));
    EXPECT_EQ(pool.SparePageCount(), 3);
    EXPECT_EQ(pool.FreeCount(), 0);
    EXPECT_EQ(pool.ValidateFreeList(), 0);
    // Taken again before the one given back, and written whole: its elements
    // serve.
    void* again = pool.Alloc(true);
    EXPECT_EQ(pool.SparePageCount(), 2);
    static_cast<char*>(again)[4095] = 1;
    EXPECT_TRUE(pool.GiveBackSomePages(1)) << "the last page set aside given back";
    EXPECT_EQ(pool.SparePageCount(), 2);
    EXPECT_EQ(pool.InUseCount(), kPerPage + 1);
    EXPECT_TRUE(pool.GiveBackSomePages(1)) << "nothing more is empty";
}

// A pool of 8-byte elements whose free list takes several give-back calls
// to walk: kPages pages of elements all handed out, then the first kEmpty
// pages' elements all freed and each later page's but its last, freed in an
// order that mixes the pages on the free list. Each element in use holds its
// own address, so that one handed out twice or given back to the system
// shows.
class SlicedGiveBack : public ::testing::Test {
protected:
    using Pool = CBucket<8, 131072, 0>;
    static constexpr int kPerPage = Pool::kElementsPerPage;
    static constexpr int kPages = 30;
    static constexpr int kEmpty = 20;
    static_assert(kEmpty * kPerPage > 3 * Pool::kGiveBackWalkSlice, "the walk takes several calls");
    static inline const auto kSystemPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    static inline const int kInFirstSystemPage =
        static_cast<int>(kSystemPage - static_cast<size_t>(Pool::FirstElementOffset(8))) / 8;

    // Fills and frees a pool as above, entering its pages in `made`; gives
    // the elements left in use.
    static std::vector<void*> Fill(Pool& pool, std::set<uintptr_t>& made)
    {
        std::vector<void*> all;
        for (int i = 0; i < kPages * kPerPage; ++i) {
            all.push_back(pool.Alloc(false));
            made.insert(PageOf(all.back()));
        }
        std::vector<void*> kept;
        for (int stride = 0; stride < 7; ++stride) {
            for (size_t i = stride; i < all.size(); i += 7) {
                if (static_cast<int>(i / kPerPage) >= kEmpty && i % kPerPage == kPerPage - 1)
                    kept.push_back(all[i]);
                else
                    pool.FreeOwn(all[i]);
            }
        }
        return kept;
    }
    void SetUp() override
    {
        for (void* block : Fill(pool, pages))
            Take(block);
    }
    static uintptr_t PageOf(const void* block) { return reinterpret_cast<uintptr_t>(block) & ~uintptr_t{131071}; }
    void Take(void* block)
    {
        *static_cast<uintptr_t*>(block) = reinterpret_cast<uintptr_t>(block);
        inUse.push_back(block);
        pages.insert(PageOf(block));
    }
    void Allocate(int count)
    {
        for (int i = 0; i < count; ++i)
            Take(pool.Alloc(false));
    }
    void FreeAt(size_t index)
    {
        pool.FreeOwn(inUse[index]);
        inUse.erase(inUse.begin() + static_cast<std::ptrdiff_t>(index));
    }
    // Every element in use holds its own address and is handed out once;
    // the counts agree with the free list.
    void ExpectSound()
    {
        std::set<void*> distinct(inUse.begin(), inUse.end());
        EXPECT_EQ(distinct.size(), inUse.size());
        EXPECT_TRUE(std::all_of(inUse.begin(), inUse.end(), [](void* block) {
            return *static_cast<uintptr_t*>(block) == reinterpret_cast<uintptr_t>(block);
        }));
        EXPECT_EQ(pool.InUseCount(), static_cast<int>(inUse.size()));
        EXPECT_EQ(pool.ValidateFreeList(), pool.FreeCount());
    }
    // A give-back a page a call to its end; gives the number of calls.
    int GiveBackToTheEnd()
    {
        int calls = 1;
        while (!pool.GiveBackSomePages(1))
            ++calls;
        return calls;
    }
    // No element lost: with every one freed, each page the pool made is
    // given back.
    void ExpectEveryPageGivenBackOnceAllAreFree()
    {
        while (!inUse.empty())
            FreeAt(inUse.size() - 1);
        pool.GiveBackEmptyPages();
        EXPECT_EQ(pool.FreeCount(), 0);
        EXPECT_EQ(pool.ValidateFreeList(), 0);
        EXPECT_EQ(pool.SparePageCount(), static_cast<int>(pages.size()));
    }

    Pool pool;
    std::vector<void*> inUse;
    std::set<uintptr_t> pages;
};

TEST_F(SlicedGiveBack, ManySmallCallsGiveBackWhatOneCallDoes)
{
    Pool whole;
    std::set<uintptr_t> wholePages;
    Fill(whole, wholePages);
    // Each page in use keeps only its first system page, which holds the
    // element in use (the last handed out, the lowest).
    EXPECT_EQ(whole.GiveBackEmptyPages(), kPages * (131072u - kSystemPage));
    EXPECT_GT(GiveBackToTheEnd(), kPages + 2) << "a page a call after a walk of several calls";
    EXPECT_EQ(pool.SparePageCount(), whole.SparePageCount());
    EXPECT_EQ(pool.FreeCount(), whole.FreeCount());
    EXPECT_EQ(pool.FreeCount(), (kPages - kEmpty) * (kInFirstSystemPage - 1));
    ExpectSound();
    GiveBackToTheEnd();
    EXPECT_EQ(pool.SparePageCount(), kEmpty) << "nothing more is empty";
    ExpectEveryPageGivenBackOnceAllAreFree();
}

// Between the calls the program takes elements (from new pages while the
// walk holds the free list, from the list again after) and frees them,
// among them the last in use of pages whose others were all free as the
// walk began: those pages stay, their elements reused.
TEST_F(SlicedGiveBack, AllocationsAndFreesBetweenCallsNeverShareOrLoseAnElement)
{
    bool done = false;
    for (int call = 0; !done; ++call) {
        done = pool.GiveBackSomePages(1);
        Allocate(300);
        FreeAt(static_cast<size_t>(call) % inUse.size());
        FreeAt(inUse.size() - 1 - static_cast<size_t>(call) % 100);
        ExpectSound();
    }
    EXPECT_EQ(pool.SparePageCount(), kEmpty) << "the pages empty as the walk began";
    Allocate(kPerPage);
    ExpectSound();
    ExpectEveryPageGivenBackOnceAllAreFree();
}

// The whole give-back in the middle of a walk finishes it and sets aside
// what was freed meanwhile too; a walk after finds nothing more.
TEST_F(SlicedGiveBack, TheWholeGiveBackFinishesAWalkUnderWay)
{
    EXPECT_FALSE(pool.GiveBackSomePages(1));
    EXPECT_EQ(pool.SparePageCount(), 0) << "the walk is under way";
    ExpectSound();
    Allocate(10);
    // The last element in use of a page whose others were free as the walk
    // began: a page the whole give-back finds empty.
    FreeAt(0);
    ExpectSound();
    pool.GiveBackEmptyPages();
    EXPECT_EQ(pool.SparePageCount(), kEmpty + 1);
    // The pages in use keep their first system page's free elements, the
    // page made during the walk its first and its last (which holds the 10
    // taken, the highest first).
    EXPECT_EQ(pool.FreeCount(), (kPages - kEmpty - 1) * (kInFirstSystemPage - 1) + kInFirstSystemPage +
                                    static_cast<int>(kSystemPage / 8) - 10);
    ExpectSound();
    GiveBackToTheEnd();
    EXPECT_EQ(pool.SparePageCount(), kEmpty + 1) << "nothing more is empty";
    ExpectEveryPageGivenBackOnceAllAreFree();
}

// A reset in the middle of a walk forgets it with the pages: the pool
// starts over on a new page, and its next give-back walks only that.
TEST_F(SlicedGiveBack, AResetForgetsAWalkUnderWay)
{
    EXPECT_FALSE(pool.GiveBackSomePages(1));
    pool.Reset();
    EXPECT_EQ(pool.ValidateFreeList(), 0);
    void* fresh = pool.Alloc(false);
    EXPECT_EQ(pages.count(PageOf(fresh)), 0u);
    EXPECT_EQ(pool.ValidateFreeList(), kPerPage - 1);
    GiveBackToTheEnd();
    EXPECT_EQ(pool.SparePageCount(), 0) << "its one page is in use";
    pool.FreeOwn(fresh);
    GiveBackToTheEnd();
    EXPECT_EQ(pool.SparePageCount(), 1);
    // The pages forgotten are the test's to free.
    for (uintptr_t page : pages)
        free(reinterpret_cast<void*>(page));
    inUse.clear();
}

// A pool's survivors scattered over its pages, as a game's few objects left
// among millions dropped, every one in use holding its own address. The
// model, counted element by element: a system page goes back when it is not
// its page's first (the header's) and no element in use touches it nor any
// system page that an element across its edges touches. Those and only
// those are given back (no longer resident); each element in use keeps its
// value; the pool then hands out each free element once, those of the pages
// given back included, before it makes a page; freed again, every page is
// set aside.
template <int Size, int PageSize>
void ExpectScatteredSurvivorsKeepOnlyTheirSystemPages(uint32_t seed, bool sliced)
{
    using Pool = CBucket<Size, PageSize, 0>;
    constexpr int kPages = 12;
    constexpr int kPerPage = Pool::kElementsPerPage;
    const auto system = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    SCOPED_TRACE(testing::Message() << "element " << Size << ", seed " << seed << (sliced ? ", sliced" : ""));
    Pool pool;
    std::vector<void*> all;
    for (int i = 0; i < kPages * kPerPage; ++i)
        all.push_back(pool.Alloc(false));
    std::mt19937 random(seed);
    std::vector<void*> kept;
    std::set<uintptr_t> pages, usedSystemPages;
    for (void* block : all) {
        const auto address = reinterpret_cast<uintptr_t>(block);
        pages.insert(address & ~uintptr_t{PageSize - 1});
        // A page in six keeps none; the rest keep one element in forty.
        if ((address / PageSize) % 6 != 0 && random() % 40 == 0) {
            *static_cast<uintptr_t*>(block) = address;
            kept.push_back(block);
            for (uintptr_t at = address & ~(system - 1); at < address + Size; at += system)
                usedSystemPages.insert(at);
        } else {
            pool.FreeOwn(block);
        }
    }
    // The system pages given back, by the model.
    auto touchesUsedOrHeader = [&](uintptr_t start) {
        for (uintptr_t at = start & ~(system - 1); at < start + Size; at += system) {
            if (usedSystemPages.count(at) != 0 || (at & (PageSize - 1)) == 0)
                return true;
        }
        return false;
    };
    std::set<uintptr_t> givenBack;
    for (uintptr_t page : pages) {
        const bool empty = usedSystemPages.lower_bound(page) == usedSystemPages.lower_bound(page + PageSize);
        for (uintptr_t at = page + system; at < page + PageSize; at += system) {
            bool touched = false;
            bool goes = usedSystemPages.count(at) == 0;
            for (int i = 0; goes && i < kPerPage; ++i) {
                const uintptr_t start = page + Pool::FirstElementOffset(Size) + static_cast<uintptr_t>(i) * Size;
                if (start < at + system && start + Size > at) {
                    touched = true;
                    goes = !touchesUsedOrHeader(start);
                }
            }
            if (empty || (goes && touched))
                givenBack.insert(at);
        }
    }
    if (sliced) {
        while (!pool.GiveBackSomePages(1))
            continue;
    } else {
        EXPECT_EQ(pool.GiveBackEmptyPages(), givenBack.size() * system);
    }
    for (uintptr_t page : pages) {
        std::vector<unsigned char> resident(PageSize / system);
        ASSERT_EQ(mincore(reinterpret_cast<void*>(page), PageSize, resident.data()), 0);
        for (size_t i = 1; i < resident.size(); ++i) {
            const uintptr_t at = page + i * system;
            EXPECT_EQ((resident[i] & 1) == 0, givenBack.count(at) != 0) << "system page " << i;
        }
    }
    EXPECT_TRUE(std::all_of(kept.begin(), kept.end(), [](void* block) {
        return *static_cast<uintptr_t*>(block) == reinterpret_cast<uintptr_t>(block);
    }));
    const int freeCount = static_cast<int>(all.size() - kept.size());
    std::set<void*> handedOut, keptSet(kept.begin(), kept.end()), allSet(all.begin(), all.end());
    for (int i = 0; i < freeCount; ++i) {
        void* block = pool.Alloc(false);
        EXPECT_EQ(keptSet.count(block), 0u);
        EXPECT_EQ(allSet.count(block), 1u);
        EXPECT_TRUE(handedOut.insert(block).second);
        *static_cast<uintptr_t*>(block) = reinterpret_cast<uintptr_t>(block);
    }
    EXPECT_EQ(pool.FreeCount(), 0);
    EXPECT_EQ(pool.ValidateFreeList(), 0);
    void* fresh = pool.Alloc(false);
    EXPECT_EQ(pages.count(reinterpret_cast<uintptr_t>(fresh) & ~uintptr_t{PageSize - 1}), 0u) << "a new page";
    EXPECT_TRUE(std::all_of(kept.begin(), kept.end(), [](void* block) {
        return *static_cast<uintptr_t*>(block) == reinterpret_cast<uintptr_t>(block);
    }));
    for (void* block : handedOut)
        pool.FreeOwn(block);
    for (void* block : kept)
        pool.FreeOwn(block);
    pool.FreeOwn(fresh);
    pool.GiveBackEmptyPages();
    EXPECT_EQ(pool.SparePageCount(), kPages + 1);
    EXPECT_EQ(pool.FreeCount(), 0);
}

TEST(MemoryManager, ScatteredSurvivorsKeepOnlyTheSystemPagesTheyTouch)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        for (bool sliced : {false, true}) {
            ExpectScatteredSurvivorsKeepOnlyTheirSystemPages<8, 131072>(seed, sliced);
            ExpectScatteredSurvivorsKeepOnlyTheirSystemPages<24, 131072>(seed, sliced);
            ExpectScatteredSurvivorsKeepOnlyTheirSystemPages<160, 131072>(seed, sliced);
            ExpectScatteredSurvivorsKeepOnlyTheirSystemPages<448, 131072>(seed, sliced);
            ExpectScatteredSurvivorsKeepOnlyTheirSystemPages<16384, 262144>(seed, sliced);
        }
    }
}

#if defined(__SANITIZE_ADDRESS__)
TEST(MemoryManagerDeathTest, UseOfAFreedPoolBlockIsCaught)
{
    MemoryManager_Init();
    auto* block = static_cast<volatile char*>(MEM_ALLOC(32));
    MemFree(const_cast<char*>(block));
    EXPECT_DEATH(block[4] = 1, "use-after-poison");
}
#endif

TEST(TextBuffer, AppendsAndGrows)
{
    TextBuffer buffer;
    buffer.AppendFormat("%s", "abc");
    buffer.AppendFormat("-%d-", 42);
    EXPECT_STREQ(buffer.Text(), "abc-42-");
    EXPECT_EQ(buffer.Length(), 7);

    std::string longText(5000, 'x');
    buffer.AppendFormat("%s|", longText.c_str());
    EXPECT_EQ(buffer.Length(), 7 + 5001);
    EXPECT_EQ(std::string(buffer.Text()), "abc-42-" + longText + "|");
}

TEST(TextBuffer, TextThatExactlyFillsTheFreeSpaceKeepsEveryCharacter)
{
    TextBuffer buffer;
    buffer.AppendFormat("%s", "0123456789");
    int free = buffer.Capacity() - buffer.Length() - 1;
    ASSERT_GT(free, 0);
    std::string fill(free, 'z');
    buffer.AppendFormat("%s", fill.c_str());
    EXPECT_EQ(std::string(buffer.Text()), "0123456789" + fill);
    buffer.AppendFormat("%c", '!');
    EXPECT_EQ(std::string(buffer.Text()), "0123456789" + fill + "!");
}

}  // namespace
