// The dialogs' text (see DialogText.h).
#include "platform/DialogText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "data/Font.h"
#include "ds/Utf8.h"
#include "host/HostPaths.h"
#include "overlay/DebugOverlay.h"
#include "render/DrawState.h"
#include "vm/MemoryManager.h"

namespace {

// Each step's size in points and line spacing in pixels. The largest is
// 12 pixels to the em at 96 dots per inch, its glyphs' lines 14 pixels
// high; the smallest still reads at 8 pixels to the em.
struct TextStep {
    float points;
    float line;
};
constexpr TextStep kSteps[DIALOG_TEXT_STEPS] = {{9.0f, DIALOG_TEXT_LINE}, {7.0f, 14.0f}, {6.0f, 12.0f}};

struct DialogFont {
    CFontVT* font = nullptr;
    bool tried = false;
};
struct DialogTextState {
    DialogFont fonts[DIALOG_TEXT_STEPS];
    int step = 0;
};
DialogTextState s_text;

// The dialog font of the step in use, or null when its file could not be
// made a font (then once said by the font's loader).
CFontVT* Font()
{
    DialogFont& entry = s_text.fonts[s_text.step];
    if (!entry.tried) {
        entry.tried = true;
        entry.font = new CFontVT();
        char* path = HostPath_DialogFont();
        entry.font->CreateFromPath(path != nullptr ? path : "", kSteps[s_text.step].points);
        MemFree(path);
        if (!entry.font->IsFreeType()) {
            delete entry.font;
            entry.font = nullptr;
        }
    }
    return entry.font;
}

// The whole characters among the first n bytes, one 16-bit unit each.
std::u16string Decode(const char* text, int n)
{
    std::u16string units;
    const char* cursor = text;
    while (cursor - text < n && *cursor != '\0') {
        const uint16_t unit = UTF8_DecodeChar(&cursor);
        if (cursor - text > n)
            break;
        units.push_back(static_cast<char16_t>(unit));
    }
    return units;
}

}  // namespace

void DialogText_UseStep(int step)
{
    s_text.step = std::clamp(step, 0, DIALOG_TEXT_STEPS - 1);
}

float DialogText_Line()
{
    return kSteps[s_text.step].line;
}

float DialogText_Width(const char* text, int n)
{
    CFontVT* font = Font();
    if (font == nullptr)
        return DebugOverlay_TextWidth(text, n);
    const std::u16string units = Decode(text, n);
    return static_cast<float>(font->TextWidth(units.c_str()));
}

void DialogText_Draw(float x, float y, uint32_t colour, const char* text)
{
    CFontVT* font = Font();
    if (font == nullptr) {
        DebugOverlay_DrawText(x, y, colour, "%s", text);
        return;
    }
    const std::u16string units = Decode(text, INT32_MAX);
    // Whole pixels keep the glyphs' edges sharp; the overlay draws at depth
    // 0, whatever the game last drew at.
    const float top = y + std::floor((DialogText_Line() - static_cast<float>(font->GetLineHeight())) / 2.0f);
    const float depth = Draw_GetDepth();
    Draw_StoreDepth(0.0f);
    font->DrawText(std::round(x), std::round(top), units.c_str(), colour & 0xFFFFFFu,
                   static_cast<float>(colour >> 24) / 255.0f);
    Draw_StoreDepth(depth);
}

void DialogText_Shutdown()
{
    for (DialogFont& entry : s_text.fonts)
        delete entry.font;
    s_text = DialogTextState{};
}
