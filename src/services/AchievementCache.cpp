// The achievement cache and its file (see AchievementCache.h).
#include "services/AchievementCache.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "io/LoadSave.h"
#include "vm/BitOps.h"
#include "vm/MemoryManager.h"

namespace {

constexpr int32_t kMaxEntries = 2048;  // adds refused above this count
// Counted in calls of AchievementCache_Flush that find the user logged in and the queue not empty;
// other calls leave the wait where it is.
constexpr int32_t kRefusedWaitSteps = 600;
const char kCacheFileSuffix[] = "achievementcache.dat";

// A doubly linked list in order of arrival. Head and tail are both null when it is empty, and
// count has to match the number of linked entries, since Save and Load decide by it.
struct CacheQueue {
    AchievementCacheEntry* head = nullptr;
    AchievementCacheEntry* tail = nullptr;
    int32_t count = 0;
    bool changed = false;
};

CacheQueue Queue;
std::recursive_mutex CacheLock;  // "comsachievementcache"
AchievementDelivery Delivery = ACHIEVEMENT_DELIVERY_IDLE;
// Points at an entry the queue still owns, so it must be cleared before that entry is freed.
AchievementCacheEntry* InFlight = nullptr;
int32_t WaitSteps = 0;
bool LoggedIn = false;

std::string CacheFileName()
{
    // The user name is put straight before the suffix, giving "playerachievementcache.dat" for the
    // name returned below.
    return std::string(Achievement_GetUserName()) + kCacheFileSuffix;
}

}  // namespace

const char* Achievement_GetUserName()
{
    return "player";
}

void Achievement_SetLoggedIn(bool loggedIn)
{
    LoggedIn = loggedIn;
}

bool Achievement_IsLoggedIn()
{
    return LoggedIn;
}

// The queue takes over the entry. Nothing is written to the file here; AchievementCache_Add does
// that afterwards.
void AchievementCache_Append(AchievementCacheEntry* entry)
{
    entry->next = nullptr;
    entry->previous = Queue.tail;
    if (Queue.tail != nullptr)
        Queue.tail->next = entry;
    else
        Queue.head = entry;
    Queue.tail = entry;
    ++Queue.count;
    Queue.changed = true;
}

// Unlinks without freeing, so the caller owns the entry afterwards. The entry has to be in the
// queue: one with null links that is not would empty head and tail.
void AchievementCache_Remove(AchievementCacheEntry* entry)
{
    if (entry->previous != nullptr)
        entry->previous->next = entry->next;
    else
        Queue.head = entry->next;
    if (entry->next != nullptr)
        entry->next->previous = entry->previous;
    else
        Queue.tail = entry->previous;
    entry->next = entry->previous = nullptr;
    --Queue.count;
    Queue.changed = true;
}

bool AchievementCache_Add(int32_t kind, const char* name, const uint8_t value[4])
{
    if (Queue.count > kMaxEntries)
        return false;
    size_t length = strlen(name);
    // Entry and name share one block, with the name right behind the struct, so a single MemFree
    // releases both. The extra byte holds the terminator.
    auto* entry = static_cast<AchievementCacheEntry*>(
        MemAlloc(sizeof(AchievementCacheEntry) + length + 1, __FILE__, __LINE__, true));
    if (entry == nullptr)
        return false;
    entry->name = reinterpret_cast<char*>(entry + 1);
    memcpy(entry->name, name, length + 1);
    entry->kind = kind;
    memcpy(entry->value, value, 4);
    AchievementCache_Append(entry);
    AchievementCache_Save();
    return true;
}

void AchievementCache_Delete(AchievementCacheEntry* entry)
{
    // Cleared before the memory goes, or InFlight would be left pointing at a freed entry.
    if (entry == InFlight)
        InFlight = nullptr;
    AchievementCache_Remove(entry);
    MemFree(entry);
    AchievementCache_Save();
}

void AchievementCache_Save()
{
    std::string name = CacheFileName();
    if (Queue.count == 0) {
        // An old file would bring back posts already delivered or deleted.
        if (LoadSave_SaveFileExists(name.c_str()))
            LoadSave_DeleteSaveFile(name.c_str());
        Queue.changed = false;
        return;
    }
    std::vector<uint8_t> bytes;
    for (const AchievementCacheEntry* entry = Queue.head; entry != nullptr; entry = entry->next) {
        uint32_t kind = static_cast<uint32_t>(entry->kind);
        // Lowest byte first, to match ReadLittleEndian32 in the load. Kind 2 with the name "ab" is
        // written as 2, 0, 0, 0, then the name with its zero byte, then four value bytes: 11 bytes
        // in all.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(kind >> shift));
        bytes.insert(bytes.end(), entry->name, entry->name + strlen(entry->name) + 1);
        bytes.insert(bytes.end(), entry->value, entry->value + 4);
    }
    LoadSave_WriteSaveFile(name.c_str(), bytes.data(), bytes.size());
    Queue.changed = false;
}

void AchievementCache_Load()
{
    // Loading appends, so a filled queue is left alone rather than given its entries twice.
    if (Queue.count > 0)
        return;
    size_t size = 0;
    char* data = LoadSave_ReadSaveFile(CacheFileName().c_str(), &size);
    if (data == nullptr)
        return;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    size_t offset = 0;
    // A record cut short ends the loop, and the records before it are kept.
    while (offset < size) {
        if (size - offset < 4)
            break;
        int32_t kind = static_cast<int32_t>(ReadLittleEndian32(bytes + offset));
        const char* name = data + offset + 4;
        const void* end = memchr(name, 0, size - offset - 4);
        if (end == nullptr)
            break;
        // For an 11 byte record at offset 0 the name starts at 4, its zero byte is at 6, the value
        // at 7 and the next record at 11. The zero byte lies inside the data, so valueAt is at
        // most size and the subtraction below cannot wrap.
        size_t valueAt = static_cast<const char*>(end) - data + 1;
        if (size - valueAt < 4)
            break;
        // Each add also saves the file again; the loop reads its own copy in memory, so that does
        // not disturb it.
        AchievementCache_Add(kind, name, bytes + valueAt);
        offset = valueAt + 4;
    }
    MemFree(data);
}

void AchievementCache_Flush()
{
    // Each call moves the delivery on by at most one state.
    if (!LoggedIn || Queue.count <= 0)
        return;
    std::lock_guard<std::recursive_mutex> hold(CacheLock);
    switch (Delivery) {
    case ACHIEVEMENT_DELIVERY_IDLE: {
        AchievementCacheEntry* entry = Queue.head;
        if (entry == nullptr)
            break;
        if (entry->kind == ACHIEVEMENT_CACHE_SCORE || entry->kind == ACHIEVEMENT_CACHE_POST ||
            entry->kind == ACHIEVEMENT_CACHE_POST_ALT) {
            // Handed to the service, which has no way here to report the
            // delivery: the entry stays in flight.
            InFlight = entry;
            Delivery = ACHIEVEMENT_DELIVERY_IN_FLIGHT;
        } else {
            // Other kinds are dropped from queue and file, and the next entry has to wait. The
            // entry is freed by this call and must not be used after it.
            AchievementCache_Delete(entry);
            WaitSteps = kRefusedWaitSteps;
            Delivery = ACHIEVEMENT_DELIVERY_WAITING;
        }
        break;
    }
    case ACHIEVEMENT_DELIVERY_IN_FLIGHT:
        break;
    case ACHIEVEMENT_DELIVERY_WAITING:
        // After a wait of 600, 600 calls count down, the next one returns to idle and the one
        // after that takes the new head.
        if (WaitSteps > 0)
            --WaitSteps;
        else
            Delivery = ACHIEVEMENT_DELIVERY_IDLE;
        break;
    }
}

AchievementCacheEntry* AchievementCache_Head()
{
    return Queue.head;
}

int32_t AchievementCache_Count()
{
    return Queue.count;
}

AchievementDelivery AchievementCache_DeliveryState()
{
    return Delivery;
}

void AchievementCache_Reset()
{
    while (AchievementCacheEntry* entry = Queue.head) {
        // Unlinks and frees directly instead of calling AchievementCache_Delete, whose save would
        // rewrite the file and finally delete it. The saved posts thus stay on disk for a later
        // load.
        AchievementCache_Remove(entry);
        MemFree(entry);
    }
    Queue = CacheQueue{};
    Delivery = ACHIEVEMENT_DELIVERY_IDLE;
    InFlight = nullptr;
    WaitSteps = 0;
    LoggedIn = false;
}
