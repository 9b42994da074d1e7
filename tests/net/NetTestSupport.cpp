// Shared helpers of the net tests (see NetTestSupport.h).
#include "net/NetTestSupport.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "buffer/BufferTable.h"
#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "net/Async.h"
#include "vm/ValueConvert.h"

bool PumpUntil(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        Run_AsyncEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::map<std::string, std::string> MapText(int32_t mapId)
{
    std::map<std::string, std::string> entries;
    DsMutexGuard lock;
    const CDS_Map* map = DsMap_GetById(mapId);
    if (map == nullptr)
        return entries;
    for (const CDS_MapNode* node = map->FirstNode(); node != nullptr; node = map->NextNode(node)) {
        const char* key = GetArgString(&node->entry.key, 0);
        std::string value;
        if (node->entry.value.Kind() == KIND_STRING) {
            value = GetArgString(&node->entry.value, 0);
        } else {
            char number[64];
            snprintf(number, sizeof number, "%g", ValueToReal(&node->entry.value));
            value = number;
        }
        entries[key != nullptr ? key : ""] = value;
    }
    return entries;
}

void NetTest_Reset()
{
    Async_Shutdown();
    DataStructures_FreeAll();
    Buffer_FreeAll();
}
