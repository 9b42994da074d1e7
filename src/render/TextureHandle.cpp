// Texture handles (see TextureHandle.h).
#include "render/TextureHandle.h"

#include <cmath>

#include "render/TextureTable.h"
#include "vm/MemoryManager.h"
#include "vm/RobinHoodMap.h"

namespace {

// Page entries by handle number, and handle numbers by entry.
TexturePageEntry** s_pages = nullptr;
// Counts numbers ever handed out, forgotten ones included, so it is also the next number to give.
int s_pageCount = 0;
int s_pageCapacity = 0;

RobinHoodMap<TexturePageEntry*, int32_t>& PageNumbers()
{
    static RobinHoodMap<TexturePageEntry*, int32_t> map(64);
    return map;
}

}  // namespace

int64_t TextureHandle_ForPage(TexturePageEntry* entry)
{
    if (entry == nullptr)
        return -1;
    RobinHoodMap<TexturePageEntry*, int32_t>& numbers = PageNumbers();
    const int index = numbers.FindIndex(entry);
    if (index >= 0)
        return TEXTURE_HANDLE_PAGE_TAG | numbers.Entries()[index].value;
    // Capacity goes 0, 64, 128 and so on, so the table is reallocated only when full.
    if (s_pageCount == s_pageCapacity) {
        s_pageCapacity = s_pageCapacity == 0 ? 64 : s_pageCapacity * 2;
        MemReallocPtr(s_pages, sizeof(TexturePageEntry*) * static_cast<size_t>(s_pageCapacity), __FILE__, __LINE__);
    }
    const int32_t number = s_pageCount++;
    s_pages[number] = entry;
    numbers.Insert(entry, number);
    return TEXTURE_HANDLE_PAGE_TAG | number;
}

void TextureHandle_ForgetPage(TexturePageEntry* entry)
{
    RobinHoodMap<TexturePageEntry*, int32_t>& numbers = PageNumbers();
    const int index = numbers.FindIndex(entry);
    if (index < 0)
        return;
    // The slot is emptied but its number is not reused, so an old handle resolves as invalid
    // instead of naming a later entry. The number must be read before EraseAt removes it.
    s_pages[numbers.Entries()[index].value] = nullptr;
    numbers.EraseAt(index);
}

void TextureHandle_ForgetAllPages()
{
    MemFree(s_pages);
    s_pages = nullptr;
    // With the capacity at 0, the next registration allocates 64 slots afresh and numbers from 0.
    s_pageCount = s_pageCapacity = 0;
    PageNumbers().Init();
}

TextureRef TextureHandle_Resolve(int64_t handle)
{
    if (handle == -1)
        return {TEXTURE_HANDLE_NONE, -1, nullptr};
    if (handle >= 0 && handle < TEXTURE_HANDLE_PAGE_TAG) {
        if (Texture_Exists(static_cast<int>(handle)))
            return {TEXTURE_HANDLE_ID, static_cast<int>(handle), nullptr};
        return {TEXTURE_HANDLE_INVALID, -1, nullptr};
    }
    // Only negatives below -1 get this far.
    if (handle < TEXTURE_HANDLE_PAGE_TAG)
        return {TEXTURE_HANDLE_INVALID, -1, nullptr};
    const int64_t number = handle - TEXTURE_HANDLE_PAGE_TAG;
    // For example, 0x40000002 gives number 2, which needs at least three registrations and a slot
    // not emptied since. The range test must come first.
    if (number < s_pageCount && s_pages[number] != nullptr)
        return {TEXTURE_HANDLE_PAGE, s_pages[number]->texture, s_pages[number]};
    return {TEXTURE_HANDLE_INVALID, -1, nullptr};
}

TextureRef TextureHandle_ResolveReal(double value)
{
    // The negated comparison also rejects NaN, and the bound keeps the cast to int64_t in range.
    if (!(std::fabs(value) < 9.0e15) || std::trunc(value) != value)
        return {TEXTURE_HANDLE_INVALID, -1, nullptr};
    return TextureHandle_Resolve(static_cast<int64_t>(value));
}
