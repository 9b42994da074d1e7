// The dialogs' text (see DialogText.h).
#include "platform/DialogText.h"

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

// 12 pixels to the em at 96 dots per inch: lines 14 pixels high.
constexpr float kFontSize = 9.0f;

struct DialogFont {
    CFontVT* font = nullptr;
    bool tried = false;
};
DialogFont s_text;

// The dialog font, or null when its file could not be made a font (then
// once said by the font's loader).
CFontVT* Font()
{
    if (!s_text.tried) {
        s_text.tried = true;
        s_text.font = new CFontVT();
        char* path = HostPath_DialogFont();
        s_text.font->CreateFromPath(path != nullptr ? path : "", kFontSize);
        MemFree(path);
        if (!s_text.font->IsFreeType()) {
            delete s_text.font;
            s_text.font = nullptr;
        }
    }
    return s_text.font;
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
    const float top = y + std::floor((DIALOG_TEXT_LINE - static_cast<float>(font->GetLineHeight())) / 2.0f);
    const float depth = Draw_GetDepth();
    Draw_StoreDepth(0.0f);
    font->DrawText(std::round(x), std::round(top), units.c_str(), colour & 0xFFFFFFu,
                   static_cast<float>(colour >> 24) / 255.0f);
    Draw_StoreDepth(depth);
}

void DialogText_Shutdown()
{
    delete s_text.font;
    s_text = DialogFont{};
}
