// Networking costs: framed TCP messages through a raw server over
// loopback (sent, read, split and delivered as data events), and one
// Network_Update over 1000 idle UDP sockets.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <vector>

#include "net/Network.h"
#include "net/nbServer.h"
#include "net/nbSocket.h"

namespace {

// A socket of the type in a fresh slot, with its receive buffer.
nbSocket* SlotSocket(int32_t type)
{
    const int32_t slot = Network_AllocSocketSlot();
    auto* socket = new nbSocket(type);
    socket->slot = slot;
    socket->AllocBuffer(65536);
    NetworkSlots[slot].socket = socket;
    return socket;
}

void BM_FramedMessagesOverLoopback(benchmark::State& state)
{
    Network_ClearSocketSlots();
    auto* server = new nbServer(true);
    // Tries ports 47311 to 47410 in turn, moving on whenever Start returns nonzero; reaching 47411
    // means all hundred failed.
    int port = 47311;
    while (port < 47411 && server->Start(0, port, 4, false) != 0)
        ++port;
    if (port == 47411) {
        state.SkipWithError("the server cannot listen");
        // No slot holds the server yet, so this exit deletes it directly; later exits go through
        // Network_Shutdown.
        delete server;
        return;
    }
    const int32_t serverSlot = Network_AllocSocketSlot();
    NetworkSlots[serverSlot].server = server;
    server->SetSlot(serverSlot);
    nbSocket* client = SlotSocket(0);
    if (client->Connect("127.0.0.1", port) != 0) {
        state.SkipWithError("no connection");
        Network_Shutdown();
        return;
    }
    // Runs once before timing starts, so that work left over from the connection is not charged to
    // the first batch.
    server->Update();
    const std::vector<uint8_t> payload(64, 0x5A);
    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Client and server share this thread, so a whole batch is written before the server reads
        // any of it: at 256 messages, 16384 payload bytes plus framing.
        for (int i = 0; i < batch; ++i)
            client->WritePacket(payload.data(), static_cast<int32_t>(payload.size()));
        server->Update();
    }
    state.SetItemsProcessed(state.iterations() * batch);
    Network_Shutdown();
}
BENCHMARK(BM_FramedMessagesOverLoopback)->Arg(1)->Arg(16)->Arg(256);

void BM_NetworkUpdateWithIdleSockets(benchmark::State& state)
{
    // Each socket needs a descriptor, and 1000 of them come close to the common soft limit of
    // 1024, so the soft limit is raised to the hard one, which needs no privilege.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    Network_ClearSocketSlots();
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        nbSocket* socket = SlotSocket(1);
        if (socket->CreateHandle() != 0) {
            state.SkipWithError("out of handles");
            Network_Shutdown();
            return;
        }
    }
    for (auto _ : state)
        Network_Update();
    // Counts sockets, not updates, so the rate reads as idle sockets passed per second.
    state.SetItemsProcessed(state.iterations() * count);
    Network_Shutdown();
}
BENCHMARK(BM_NetworkUpdateWithIdleSockets)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
