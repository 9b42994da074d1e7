// Fuzz target: the data-structure readers. The input is a container text;
// every kind of container reads it in the current and the legacy form, and
// what one accepted, written again, must read back to the same text (for a
// map, to as many entries in a text as long: keys that are arrays hash by
// their record, so the order of a map's text may differ), and a grid read
// without cells has no sides. The stream
// reader's string read is fed the text on its own too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "ds/DsContainers.h"
#include "ds/DsStream.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptValue.h"

namespace {

std::string TextOf(const char* written)
{
    std::string text = written != nullptr ? written : "";
    MemFree(const_cast<char*>(written));
    return text;
}

template <typename Container>
bool Same(const Container&, const Container& again, const std::string& written)
{
    return TextOf(again.Write()) == written;
}

template <>
bool Same(const CDS_Map& read, const CDS_Map& again, const std::string& written)
{
    return again.Size() == read.Size() && TextOf(again.Write()).size() == written.size();
}

// What a container read must be beyond its text: a grid without cells has
// no sides (a grid as wide as an int and 0 high once counted through its
// columns on every read and write).
template <typename Container>
bool WellFormed(const Container&)
{
    return true;
}

template <>
bool WellFormed(const CDS_Grid& grid)
{
    return (grid.Width() == 0) == (grid.Height() == 0);
}

template <typename Container, typename... Size>
void CheckKind(const char* kind, const char* text, bool legacy, Size... size)
{
    Container container(size...);
    if (!container.Read(text, legacy))
        return;
    if (!WellFormed(container)) {
        fprintf(stderr, "a %s read from a text is malformed\n", kind);
        abort();
    }
    const std::string written = TextOf(container.Write());
    Container again(size...);
    if (!again.Read(written.c_str(), false) || !Same(container, again, written)) {
        fprintf(stderr, "a %s written again reads back otherwise: %s\n", kind, written.c_str());
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_QuietConsoles();
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const bool legacy : {false, true}) {
        CheckKind<CDS_List>("list", text.c_str(), legacy);
        CheckKind<CDS_Stack>("stack", text.c_str(), legacy);
        CheckKind<CDS_Queue>("queue", text.c_str(), legacy);
        CheckKind<CDS_Priority>("priority queue", text.c_str(), legacy);
        CheckKind<CDS_Grid>("grid", text.c_str(), legacy, 0, 0);
        CheckKind<CDS_Map>("map", text.c_str(), legacy);
    }
    DsStreamReader reader(text.c_str());
    ScriptValue slot;
    if (reader.ReadString(&slot))
        ReleaseValue(&slot);
    return 0;
}
