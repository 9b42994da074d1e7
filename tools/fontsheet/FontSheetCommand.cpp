// fontsheet FONT SIZE OUTPUT.cpp: writes the program's built-in default font
// as C++ source: a glyph sheet rendered from a font file (characters 32 to
// 127 on a 256 x 128 sheet) as PNG bytes, its glyph records, and the
// 4-byte table (x, y, width, height) of characters 32 to 136 that the
// version-1 default font reads over the same sheet.
#include <cstdio>
#include <cstdlib>

#include "datafile/FontAtlas.h"

namespace {

constexpr int32_t kFirst = 32;
constexpr int32_t kLast = 127;
constexpr int32_t kTableLast = 136;

void WriteBytes(FILE* out, const uint8_t* bytes, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        fprintf(out, "%s0x%02x,", i % 16 == 0 ? "\n    " : " ", bytes[i]);
    fprintf(out, "\n");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: fontsheet FONT SIZE OUTPUT.cpp\n");
        return 2;
    }
    const float size = static_cast<float>(atof(argv[2]));
    FontAtlas atlas;
    DescError error;
    if (!FontAtlas_Render(argv[1], size, kFirst, kLast, true, 256, 128, &atlas, &error)) {
        fprintf(stderr, "fontsheet: %s\n", error.text);
        return 1;
    }
    if (atlas.width != 256 || atlas.height != 128) {
        fprintf(stderr, "fontsheet: the glyphs need a %d x %d sheet, not 256 x 128\n", atlas.width, atlas.height);
        return 1;
    }
    int32_t pngSize = 0;
    uint8_t* png = FontAtlas_EncodePNG(atlas, &pngSize);
    FILE* out = png != nullptr ? fopen(argv[3], "w") : nullptr;
    if (out == nullptr) {
        fprintf(stderr, "fontsheet: cannot write %s\n", argv[3]);
        MemFree(png);
        return 1;
    }
    fprintf(out, "// Written by tools/fontsheet from %s at %g points: do not edit.\n", argv[1],
            static_cast<double>(size));
    fprintf(out, "#include \"draw/TextDefaultFont.h\"\n\nnamespace {\n\nconst Glyph kGlyphs[] = {\n");
    for (int32_t i = 0; i < atlas.glyphs.Count(); ++i) {
        const FontAtlasGlyph& g = atlas.glyphs[i];
        fprintf(out, "    {%u, %d, %d, %d, %d, %d, %d},\n", g.character, g.x, g.y, g.width, g.height, g.advance,
                g.offset);
    }
    fprintf(out, "};\n\nconst uint8_t kSheet[] = {");
    WriteBytes(out, png, pngSize);
    fprintf(out, "};\n\nconst uint8_t kTable[] = {");
    uint8_t table[4 * (kTableLast - kFirst + 1)] = {};
    for (int32_t i = 0; i < atlas.glyphs.Count(); ++i) {
        const FontAtlasGlyph& g = atlas.glyphs[i];
        uint8_t* cell = table + 4 * (g.character - kFirst);
        cell[0] = static_cast<uint8_t>(g.x);
        cell[1] = static_cast<uint8_t>(g.y);
        cell[2] = static_cast<uint8_t>(g.width);
        cell[3] = static_cast<uint8_t>(g.height);
    }
    WriteBytes(out, table, static_cast<int32_t>(sizeof table));
    fprintf(out, "};\n\n}  // namespace\n\n");
    fprintf(out,
            "const DefaultFontRecord* TextDefaultFont_Record()\n{\n"
            "    static const DefaultFontRecord record = {\"builtin\", \"DejaVu Sans Mono\", %d, false, false,\n"
            "                                             %du | 1u << 16 | 3u << 24, %d, 1.0f, 1.0f,\n"
            "                                             %d, kGlyphs, kSheet, %d};\n"
            "    return &record;\n}\n\n",
            static_cast<int>(size), kFirst, kLast, atlas.glyphs.Count(), pngSize);
    fprintf(out, "const uint8_t* TextDefaultFont_Table()\n{\n    return kTable;\n}\n");
    MemFree(png);
    return fclose(out) == 0 ? 0 : 1;
}
