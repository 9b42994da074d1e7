// Text layout and glyph lookup: the binary search over a font of 3,000
// glyphs, the running width of a line, and splitting a paragraph into
// wrapped lines into a reused line list. The heap counter shows that none of
// them allocates once the list has grown.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "data/Font.h"
#include "draw/Text.h"
#include "vm/MemoryManager.h"

namespace {

// Characters 0x100 .. 0x100 + count - 1, each 7 wide.
void MakeFont(CFontVT* font, int count)
{
    std::vector<uint8_t> table;
    for (int i = 0; i < count; ++i)
        table.insert(table.end(), {0, 0, 7, 12});
    font->CreateDefaultFromTable(table.data(), 0x20, 0x20 + count - 1, -1);
}

void GlyphLookup(benchmark::State& state)
{
    CFontVT font;
    MakeFont(&font, 3000);
    char16_t c = 0x20;
    const uint64_t before = MemoryManager_HeapBytesInUse();
    for (auto _ : state) {
        benchmark::DoNotOptimize(font.FindGlyph(c));
        c = static_cast<char16_t>(c == 0x20 + 2999 ? 0x20 : c + 1);
    }
    state.counters["heap_growth_bytes"] = static_cast<double>(MemoryManager_HeapBytesInUse() - before);
}
BENCHMARK(GlyphLookup);

void LineWidth(benchmark::State& state)
{
    CFontVT font;
    MakeFont(&font, 224);
    font.SetScale(1.5f, 1.0f);
    const char16_t* line = u"The quick brown fox jumps over the lazy dog, twice over.";
    const uint64_t before = MemoryManager_HeapBytesInUse();
    for (auto _ : state)
        benchmark::DoNotOptimize(font.TextWidth(line));
    state.counters["heap_growth_bytes"] = static_cast<double>(MemoryManager_HeapBytesInUse() - before);
}
BENCHMARK(LineWidth);

void WrapParagraph(benchmark::State& state)
{
    CFontVT font;
    MakeFont(&font, 224);
    std::string paragraph;
    for (int i = 0; i < 20; ++i)
        paragraph += "Words of a paragraph wrapped to a box of two hundred pixels. ";
    std::string text = paragraph;
    TextLines lines;
    Text_SplitLines(&font, text.data(), 200, &lines);  // grows the list once
    const uint64_t before = MemoryManager_HeapBytesInUse();
    for (auto _ : state) {
        text.assign(paragraph);  // the splitter converts the text in place
        Text_SplitLines(&font, text.data(), 200, &lines);
        benchmark::DoNotOptimize(lines.count);
    }
    state.counters["lines"] = lines.count;
    state.counters["heap_growth_bytes"] = static_cast<double>(MemoryManager_HeapBytesInUse() - before);
    lines.Free();
}
BENCHMARK(WrapParagraph);

}  // namespace

BENCHMARK_MAIN();
