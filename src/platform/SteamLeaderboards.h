// The store's leaderboards: a table of board names with their handles once
// found, and a queue of uploads and downloads waiting for a name's handle.
// Uploads answer with a post id from a counter of their own; downloads with
// an asynchronous request id, their entries arriving as JSON text.
#pragma once

#include <cstdint>

// The table (capacity 64) and the queue, made by the stats start and freed
// by its shutdown with every waiting request.
void Steam_Leaderboards_Create();
void Steam_Leaderboards_Free();
// The table's slot count and capacity.
int32_t Steam_Leaderboards_Count();
int32_t Steam_Leaderboards_Capacity();

// 1 when the user is logged on (the find-or-create started or not needed),
// else 0 after a message.
int32_t Steam_FindOrCreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType);
// The post id, or -1 when the user is not logged on. bufferIndex < 0: no
// detail data.
int32_t Steam_UploadScore(const char* name, int32_t score, int32_t bufferIndex, bool forceUpdate);
// The request id, or -1 when the user is not logged on. requestType: 0
// global, 1 around the user, 2 friends.
int32_t Steam_DownloadScores(const char* name, int32_t requestType, int32_t first, int32_t last);
