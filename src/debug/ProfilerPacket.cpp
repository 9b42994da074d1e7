// The profiler's tree in a status reply (see ProfilerPacket.h).
#include "debug/ProfilerPacket.h"

#include "debug/DebugPacket.h"
#include "vm/Profiler.h"

// Sends the frame count, three time totals in milliseconds, the tree's nodes in index order and,
// in sample mode, the raw samples. Child and sibling links go out as stored, so the node order
// must not change.
void ProfilerPacket_Write(DebugPacketWriter& out)
{
    const CProfiler::Totals totals = Profiler.GetTotals();
    if (Profiler.FrameOpen() || totals.frames == 0) {
        out.S32(0);
        return;
    }
    out.S32(totals.frames);
    out.F32(static_cast<float>(totals.frameTime) / 1000.0f);
    out.F32(static_cast<float>(totals.stepTime) / 1000.0f);
    out.F32(static_cast<float>(totals.wallTime) / 1000.0f);
    const std::vector<CProfiler::Node>& nodes = Profiler.Nodes();
    const int32_t count = static_cast<int32_t>(nodes.size());
    out.S32(count);
    // A tree of one node sends its count of 1 with no node records after it.
    if (count > 1) {
        for (const CProfiler::Node& node : nodes) {
            // Repacks the key in decimal: kind 2 with id 37 becomes 200037.
            out.U32((node.key >> 28) * 100000u + (node.key & 0x0FFFFFFFu));
            out.U32(static_cast<uint32_t>(node.calls));
            out.U32(static_cast<uint32_t>(node.totalTime));
            out.S32(node.firstChild);
            out.S32(node.nextSibling);
        }
    }
    // The samples carry no count: they run to the reply's end.
    if (Profiler.SampleMode()) {
        out.U32(1);
        const std::vector<uint32_t>& samples = Profiler.Samples();
        out.Bytes(samples.data(), samples.size() * sizeof(uint32_t));
        Profiler.ClearSamples();
    } else {
        out.U32(0);
    }
    Profiler.Reset();
}
