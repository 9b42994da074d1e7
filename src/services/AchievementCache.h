// The achievement cache: posts and scores not yet delivered to the
// achievement service, kept in a queue that survives the run in the save
// area's "<user>achievementcache.dat" (records back to back: kind u32 LE,
// the name and its NUL, the 4 value bytes), and the delivery step that hands
// the head entry to the service once a player is logged in.
//
// Invariants: the file always holds the queue as it stands after the last
// add or delete (an empty queue leaves no file, so nothing comes back at the
// next start); the queue holds at most 2049 entries. Main thread only; the
// delivery step runs under the "comsachievementcache" lock.
#pragma once

#include <cstdint>

// Kinds of entries: 1 a score (the value an int32), 2 and 3 achievement
// posts (the value a float); others are dropped by the delivery.
enum AchievementCacheKind : int32_t {
    ACHIEVEMENT_CACHE_SCORE = 1,
    ACHIEVEMENT_CACHE_POST = 2,
    ACHIEVEMENT_CACHE_POST_ALT = 3,
};

// Delivery states.
enum AchievementDelivery : int32_t {
    ACHIEVEMENT_DELIVERY_IDLE = 0,
    ACHIEVEMENT_DELIVERY_IN_FLIGHT = 1,
    ACHIEVEMENT_DELIVERY_WAITING = 4,
};

struct AchievementCacheEntry {
    AchievementCacheEntry* next;
    AchievementCacheEntry* previous;
    int32_t kind;
    char* name;  // in the same block, right behind the entry
    uint8_t value[4];
};

// The user name of the achievement service ("player" here) and the cache
// file's name made from it.
const char* Achievement_GetUserName();
void Achievement_SetLoggedIn(bool loggedIn);
bool Achievement_IsLoggedIn();

// Loads the cache file into an empty queue (each record added as by
// AchievementCache_Add); no file, or a truncated last record, loads what
// there is without a message.
void AchievementCache_Load();
// Adds an entry at the tail and saves the file; false when the queue already
// holds more than 2048 entries or the block cannot be had.
bool AchievementCache_Add(int32_t kind, const char* name, const uint8_t value[4]);
// Unlinks and frees an entry and saves the file.
void AchievementCache_Delete(AchievementCacheEntry* entry);
// Links / unlinks without allocating, freeing or saving.
void AchievementCache_Append(AchievementCacheEntry* entry);
void AchievementCache_Remove(AchievementCacheEntry* entry);
// Writes the queue as the whole file; an empty queue deletes the file.
void AchievementCache_Save();
// One delivery step (only while logged in and the queue holds entries).
void AchievementCache_Flush();

AchievementCacheEntry* AchievementCache_Head();
int32_t AchievementCache_Count();
AchievementDelivery AchievementCache_DeliveryState();
// Frees every entry without saving and puts the delivery and the logged-in
// flag back to their start (a new game run, tests).
void AchievementCache_Reset();
