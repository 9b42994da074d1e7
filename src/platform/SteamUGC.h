// The store's user-generated content of the running application: items
// created and updated, subscribed and unsubscribed, their install and
// download state, shared files downloaded into the save area, queries over
// the items and one item's details. Installed items' folders join the save
// whitelist so the game's file functions can read them.
//
// Asynchronous calls answer a request id from the asynchronous request-id
// counter; their results arrive as events of kind 69 under the same "id".
#pragma once

#include <cstdint>
#include <string>

#include "host/StoreApi.h"

int32_t Steam_UGC_CreateItem(uint32_t appId, int32_t fileType);
int32_t Steam_UGC_SubmitItemUpdate(uint64_t update, const char* changeNote);
int32_t Steam_UGC_Subscribe(uint64_t publishedFileId);
int32_t Steam_UGC_Unsubscribe(uint64_t publishedFileId);
// The request id, or -1 after a message when the name would leave the
// save area.
int32_t Steam_UGC_Download(uint64_t file, const char* name);
// 1 when the store takes the folder or file found in the save area or
// beside the game, else 0.
int32_t Steam_UGC_SetItemContent(uint64_t update, const char* folder);
int32_t Steam_UGC_SetItemPreview(uint64_t update, const char* file);
// Fill the map (a negative id: touch none) and answer as the built-ins do.
int32_t Steam_UGC_GetItemUpdateProgress(uint64_t update, int32_t mapId);
int32_t Steam_UGC_GetSubscribedItems(int32_t listId);
int32_t Steam_UGC_GetItemInstallInfo(uint64_t publishedFileId, int32_t mapId);
int32_t Steam_UGC_GetItemUpdateInfo(uint64_t publishedFileId, int32_t mapId);
// Adds an installed item's folder to the save whitelist as a canonical
// prefix ending in '/'.
void Steam_UGC_WhitelistItem(uint64_t publishedFileId);
// The whitelist prefix of a folder: canonical, ending in '/'.
std::string Steam_UGC_WhitelistPrefix(const char* folder);

int32_t Steam_UGC_SendQuery(uint64_t query);
int32_t Steam_UGC_RequestItemDetails(uint64_t publishedFileId, uint32_t maxAge);
// The details record's keys added to the map, in order; present keys keep
// their values.
void Steam_UGC_AddDetails(int32_t mapId, const StoreUGCDetails& details);
