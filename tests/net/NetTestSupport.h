// What the asynchronous and HTTP tests share: the passes run until a
// condition holds, and the maps of results read back as text.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "net/Async.h"

// Runs the asynchronous pass (sleeping a millisecond between passes) until
// done() holds; false when it has not after a minute.
bool PumpUntil(const std::function<bool()>& done);

// A map's entries, each value as text (numbers as %g); empty for an id
// naming no map.
std::map<std::string, std::string> MapText(int32_t mapId);

// Ends what a test left: every request ended and deleted, every container
// and buffer freed.
void NetTest_Reset();

// What a spied-on completion built: the request's id, its map of results and
// its response headers.
struct Delivered {
    int32_t id;
    std::map<std::string, std::string> values;
    std::map<std::string, std::string> headers;
};

// Puts a spy in front of the completion of the listed record with the id;
// the spy runs the record's own completion and keeps what it built.
void SpyOn(int32_t id);
void Spy_Clear();
std::vector<Delivered>& SpyDelivered();
// The delivery of the id so far, or null.
const Delivered* DeliveredFor(int32_t id);
// The listed record with the id, or null.
HTTP_REQ_CONTEXT* FindRequest(int32_t id);
