// embeddedtextures FONT SIZE OUTPUT.cpp: writes the program's table of
// built-in images as C++ source: {s32 count, count x {s32 size, s32 offset
// from the table's start}} followed by the images, each a "RAW " blob
// (16-byte header: "RAW ", width, height, format 0 for 32-bit pixels, then
// the pixels, rows top first) or a PNG file. Every image is drawn here:
//
// - 0: a 64 x 64 white square;
// - 1 to 14: the particle shapes, 64 x 64, white with the shape in alpha
//   (pixel, disk, square, line, star, circle, ring, sphere, flare, spark,
//   explosion, cloud, smoke, snow);
// - 15: the debug font's 256 x 128 glyph sheet, rendered from FONT at SIZE
//   points exactly as tools/fontsheet renders the built-in default font's
//   sheet, so the default font's glyph table fits it;
// - 16: a 1024 x 1024 PNG, a large soft white glow;
// - 17: a 1920 x 1080 PNG, a dark splash backdrop.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "datafile/FontAtlas.h"
#include "datafile/PngEncode.h"

namespace {

constexpr int32_t kShapeSide = 64;

struct Image {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xAABBGGRR
};

// White with the given opacity (0 to 1).
uint32_t White(float alpha)
{
    const float a = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
    return static_cast<uint32_t>(std::lround(a * 255.0f)) << 24 | 0xFFFFFFu;
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

// A fixed pseudo-random value in [0, 1) for a lattice point.
float Hash(int32_t x, int32_t y, int32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFF) / 16777216.0f;
}

// Smoothly interpolated lattice noise with cells of `cell` texels.
float Noise(float x, float y, float cell, int32_t seed)
{
    const float fx = x / cell;
    const float fy = y / cell;
    const auto ix = static_cast<int32_t>(std::floor(fx));
    const auto iy = static_cast<int32_t>(std::floor(fy));
    const float tx = fx - static_cast<float>(ix);
    const float ty = fy - static_cast<float>(iy);
    const float sx = tx * tx * (3.0f - 2.0f * tx);
    const float sy = ty * ty * (3.0f - 2.0f * ty);
    const float top = Hash(ix, iy, seed) + (Hash(ix + 1, iy, seed) - Hash(ix, iy, seed)) * sx;
    const float bottom = Hash(ix, iy + 1, seed) + (Hash(ix + 1, iy + 1, seed) - Hash(ix, iy + 1, seed)) * sx;
    return top + (bottom - top) * sy;
}

// Two octaves of noise.
float Mottle(float x, float y, int32_t seed)
{
    return 0.65f * Noise(x, y, 12.0f, seed) + 0.35f * Noise(x, y, 5.0f, seed + 1);
}

float Distance(float x, float y, float cx, float cy)
{
    return std::hypot(x - cx, y - cy);
}

// Opacity of one texel of a shape.
using Shape = float (*)(float x, float y);

float Pixel(float x, float y)
{
    const int32_t dx = std::abs(static_cast<int32_t>(x) - 32);
    const int32_t dy = std::abs(static_cast<int32_t>(y) - 32);
    if (dx == 0 && dy == 0)
        return 1.0f;
    if (dx + dy == 1)
        return 0.5f;
    if (dx == 1 && dy == 1)
        return 0.15f;
    if (dx + dy == 2)
        return 0.1f;
    return 0.0f;
}

float Disk(float x, float y)
{
    return Clamp01(29.0f - Distance(x, y, 31.5f, 31.0f));
}

float Square(float x, float y)
{
    auto edge = [](float v) { return v >= 4.0f && v <= 59.0f ? 1.0f : v == 3.0f || v == 60.0f ? 0.5f : 0.0f; };
    return edge(x) * edge(y);
}

float Line(float x, float y)
{
    // Opaque over columns 8..55 and rows 29..34, fading over three texels
    // at the ends and two at the edges.
    const float ends = x < 8.0f ? Clamp01((x - 4.0f) / 4.0f) : x > 55.0f ? Clamp01((59.0f - x) / 4.0f) : 1.0f;
    const float edges = y < 29.0f ? Clamp01((y - 26.0f) / 3.0f) : y > 34.0f ? Clamp01((37.0f - y) / 3.0f) : 1.0f;
    return ends * edges;
}

// Whether a point lies inside a star of `points` points around (cx, cy),
// one point upwards.
bool InStar(float x, float y, float cx, float cy, int points, float outer, float inner)
{
    const float angle = std::atan2(x - cx, cy - y);  // 0 upwards, clockwise
    const float sector = 6.2831853f / static_cast<float>(points);
    float a = std::fmod(angle + 6.2831853f, sector);
    if (a > sector * 0.5f)
        a = sector - a;
    // The edge from the point (angle 0, outer) to the notch (half a
    // sector, inner), in polar form along the ray at angle a.
    const float px = 0.0f, py = outer;
    const float nx = inner * std::sin(sector * 0.5f), ny = inner * std::cos(sector * 0.5f);
    const float rx = std::sin(a), ry = std::cos(a);
    // Intersection of the ray t * (rx, ry) with the edge p + s * (n - p).
    const float ex = nx - px, ey = ny - py;
    const float det = rx * (-ey) - ry * (-ex);
    if (std::fabs(det) < 1e-6f)
        return false;
    const float t = (px * (-ey) - py * (-ex)) / det;
    return Distance(x, y, cx, cy) <= t;
}

// The share of a texel's 4 x 4 samples inside a star.
float StarCover(float x, float y, int points, float outer, float inner)
{
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
            if (InStar(x - 0.375f + 0.25f * static_cast<float>(sx), y - 0.375f + 0.25f * static_cast<float>(sy), 31.5f,
                       32.5f, points, outer, inner))
                ++inside;
        }
    }
    return static_cast<float>(inside) / 16.0f;
}

float Star(float x, float y)
{
    const float d = Distance(x, y, 31.5f, 32.5f);
    return StarCover(x, y, 5, 25.0f, 10.0f) * (0.6f + 0.25f * Clamp01(d / 10.0f));
}

float Circle(float x, float y)
{
    return 0.8f * Clamp01(1.0f - std::fabs(Distance(x, y, 31.5f, 31.5f) - 26.0f) / 3.0f);
}

float Ring(float x, float y)
{
    const float d = Distance(x, y, 31.5f, 31.5f);
    if (d > 29.0f || d < 9.0f)
        return 0.0f;
    if (d > 26.0f)
        return 0.9f * (29.0f - d) / 3.0f;
    if (d >= 24.0f)
        return 0.9f;
    return 0.9f * (d - 9.0f) / 15.0f;
}

float Sphere(float x, float y)
{
    return 0.92f * Clamp01(1.0f - Distance(x, y, 31.5f, 31.5f) / 31.0f);
}

float Flare(float x, float y)
{
    const float d = Distance(x, y, 31.5f, 31.5f);
    if (d <= 4.0f)
        return 1.0f;
    if (d <= 10.0f)
        return 1.0f - 0.75f * (d - 4.0f) / 6.0f;
    if (d <= 16.0f)
        return 0.25f - 0.21f * (d - 10.0f) / 6.0f;
    return 0.04f;
}

float Spark(float x, float y)
{
    const float dx = x - 31.5f;
    const float dy = y - 31.5f;
    const float d = std::hypot(dx, dy);
    float a = Clamp01(1.0f - d / 4.0f);
    // Twelve thin rays of lengths 16 to 28.
    for (int ray = 0; ray < 12; ++ray) {
        const float angle = 6.2831853f * static_cast<float>(ray) / 12.0f + 0.2f * Hash(ray, 0, 7);
        const float length = 16.0f + 12.0f * Hash(ray, 1, 7);
        const float along = dx * std::cos(angle) + dy * std::sin(angle);
        const float across = std::fabs(-dx * std::sin(angle) + dy * std::cos(angle));
        if (along < 0.0f || along > length)
            continue;
        a = std::fmax(a, Clamp01(1.0f - across) * (1.0f - along / length));
    }
    return a;
}

float Explosion(float x, float y)
{
    const float d = Distance(x, y, 31.5f, 31.5f);
    const float edge = 22.0f + 8.0f * Mottle(x, y, 11);
    if (d > edge)
        return 0.0f;
    return (0.6f + 0.2f * Mottle(x + 40.0f, y, 13)) * Clamp01((edge - d) / 2.0f);
}

float Cloud(float x, float y)
{
    const float falloff = Clamp01(1.0f - Distance(x, y, 31.5f, 31.5f) / 30.0f);
    return std::fmin(0.36f, (0.06f + 0.3f * Mottle(x, y, 21)) * std::sqrt(falloff));
}

float Smoke(float x, float y)
{
    const float fade = Clamp01(1.0f - Distance(x, y, 31.5f, 31.5f) / 31.0f);
    return 0.8f * fade * (0.85f + 0.15f * Mottle(x, y, 31));
}

float Snow(float x, float y)
{
    const float dx = x - 31.5f;
    const float dy = y - 31.5f;
    const float d = std::hypot(dx, dy);
    float a = Clamp01(13.5f - d);
    for (int arm = 0; arm < 6; ++arm) {
        const float angle = 6.2831853f * static_cast<float>(arm) / 6.0f - 1.5707963f;  // one arm upwards
        const float along = dx * std::cos(angle) + dy * std::sin(angle);
        const float across = std::fabs(-dx * std::sin(angle) + dy * std::cos(angle));
        if (along >= 0.0f && along <= 26.0f)
            a = std::fmax(a, Clamp01(2.0f - across));
        // A pair of twigs two thirds along each arm.
        for (float side : {-1.0f, 1.0f}) {
            const float twig = angle + side * 1.0471976f;
            const float bx = x - (31.5f + 18.0f * std::cos(angle));
            const float by = y - (31.5f + 18.0f * std::sin(angle));
            const float tAlong = bx * std::cos(twig) + by * std::sin(twig);
            const float tAcross = std::fabs(-bx * std::sin(twig) + by * std::cos(twig));
            if (tAlong >= 0.0f && tAlong <= 6.0f)
                a = std::fmax(a, Clamp01(1.5f - tAcross));
        }
    }
    return a;
}

float Solid(float, float)
{
    return 1.0f;
}

Image Draw(int32_t width, int32_t height, Shape shape)
{
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            image.pixels[static_cast<size_t>(y) * width + x] =
                White(shape(static_cast<float>(x), static_cast<float>(y)));
    }
    return image;
}

// A large soft glow: opacity falling off in 32 steps from the centre.
Image Glow()
{
    Image image = Draw(1024, 1024, Solid);
    for (int32_t y = 0; y < 1024; ++y) {
        for (int32_t x = 0; x < 1024; ++x) {
            const float fade =
                Clamp01(1.0f - Distance(static_cast<float>(x), static_cast<float>(y), 511.5f, 511.5f) / 511.0f);
            image.pixels[static_cast<size_t>(y) * 1024 + x] = White(std::floor(fade * fade * 32.0f) / 32.0f);
        }
    }
    return image;
}

// A dark backdrop: bands from deep blue at the top to black, with a lighter
// band across the middle.
Image Backdrop()
{
    Image image;
    image.width = 1920;
    image.height = 1080;
    image.pixels.resize(static_cast<size_t>(1920) * 1080);
    for (int32_t y = 0; y < 1080; ++y) {
        const uint32_t step = static_cast<uint32_t>(y / 36);  // 30 bands
        uint32_t red = 16 - step / 2, green = 20 - step / 2, blue = 56 - step * 3 / 2;
        if (y >= 500 && y < 580) {
            red = 40;
            green = 52;
            blue = 96;
        }
        const uint32_t pixel = 0xFF000000u | blue << 16 | green << 8 | red;
        for (int32_t x = 0; x < 1920; ++x)
            image.pixels[static_cast<size_t>(y) * 1920 + x] = pixel;
    }
    return image;
}

void PushWord(std::vector<uint8_t>* out, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<uint8_t>(word >> (8 * i)));
}

std::vector<uint8_t> RawBlob(const Image& image)
{
    std::vector<uint8_t> blob;
    PushWord(&blob, 0x20574152u);  // "RAW "
    PushWord(&blob, static_cast<uint32_t>(image.width));
    PushWord(&blob, static_cast<uint32_t>(image.height));
    PushWord(&blob, 0);
    for (uint32_t pixel : image.pixels)
        PushWord(&blob, pixel);
    return blob;
}

bool PngBlob(const Image& image, std::vector<uint8_t>* blob)
{
    int32_t size = 0;
    uint8_t* png = Png_EncodeRGBA(image.pixels.data(), image.width, image.height, &size);
    if (png == nullptr)
        return false;
    blob->assign(png, png + size);
    MemFree(png);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: embeddedtextures FONT SIZE OUTPUT.cpp\n");
        return 2;
    }
    std::vector<std::vector<uint8_t>> blobs;
    blobs.push_back(RawBlob(Draw(kShapeSide, kShapeSide, Solid)));
    static const Shape kShapes[] = {Pixel,  Disk,  Square, Line,      Star,  Circle, Ring,
                                    Sphere, Flare, Spark,  Explosion, Cloud, Smoke,  Snow};
    for (Shape shape : kShapes)
        blobs.push_back(RawBlob(Draw(kShapeSide, kShapeSide, shape)));

    FontAtlas atlas;
    DescError error;
    if (!FontAtlas_Render(argv[1], static_cast<float>(atof(argv[2])), 32, 127, true, 256, 128, &atlas, &error)) {
        fprintf(stderr, "embeddedtextures: %s\n", error.text);
        return 1;
    }
    if (atlas.width != 256 || atlas.height != 128) {
        fprintf(stderr, "embeddedtextures: the glyphs need a %d x %d sheet, not 256 x 128\n", atlas.width,
                atlas.height);
        return 1;
    }
    Image sheet;
    sheet.width = atlas.width;
    sheet.height = atlas.height;
    sheet.pixels.assign(atlas.pixels, atlas.pixels + static_cast<size_t>(atlas.width) * atlas.height);
    blobs.push_back(RawBlob(sheet));
    for (const Image& image : {Glow(), Backdrop()}) {
        std::vector<uint8_t> blob;
        if (!PngBlob(image, &blob)) {
            fprintf(stderr, "embeddedtextures: a %d x %d image could not be written as PNG\n", image.width,
                    image.height);
            return 1;
        }
        blobs.push_back(blob);
    }

    std::vector<uint8_t> table;
    PushWord(&table, static_cast<uint32_t>(blobs.size()));
    uint32_t offset = 4 + 8 * static_cast<uint32_t>(blobs.size());
    for (const std::vector<uint8_t>& blob : blobs) {
        PushWord(&table, static_cast<uint32_t>(blob.size()));
        PushWord(&table, offset);
        offset += static_cast<uint32_t>(blob.size());
    }
    for (const std::vector<uint8_t>& blob : blobs)
        table.insert(table.end(), blob.begin(), blob.end());

    FILE* out = fopen(argv[3], "w");
    if (out == nullptr) {
        fprintf(stderr, "embeddedtextures: cannot write %s\n", argv[3]);
        return 1;
    }
    fprintf(out, "// Written by tools/embeddedtextures: do not edit.\n#include \"render/EmbeddedTextureData.h\"\n\n");
    fprintf(out, "namespace {\n\nalignas(4) const uint8_t kTable[] = {");
    for (size_t i = 0; i < table.size(); ++i)
        fprintf(out, "%s%u,", i % 24 == 0 ? "\n" : "", table[i]);
    fprintf(out, "\n};\n\n}  // namespace\n\n");
    fprintf(out, "const uint8_t* EmbeddedTextureData_Table()\n{\n    return kTable;\n}\n\n");
    fprintf(out, "int32_t EmbeddedTextureData_Size()\n{\n    return static_cast<int32_t>(sizeof kTable);\n}\n");
    return fclose(out) == 0 ? 0 : 1;
}
