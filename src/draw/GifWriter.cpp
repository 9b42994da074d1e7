// GIF recording (see GifWriter.h).
#include "draw/GifWriter.h"

#include <gif_lib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "draw/Surface.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"

namespace {

// Builds animated GIFs in memory and encodes them into growing buffers. Opening a GIF pairs a
// giflib handle with a buffer, whose id travels in the handle's user pointer, and stores the
// handle in a table slot. Each added surface becomes a saved image whose pixels are mapped either
// to the fixed palette or to one learned by NeuQuant. Nothing of a frame is encoded until a save,
// which empties the slot. NeuQuant must run Init, then Process, before Colour and Lookup give
// useful answers.
constexpr int kColours = 256;
// Entries 0 to 2 of the network never take part in contests or neighbour updates, so training
// starts at entry 3.
constexpr int kReserved = 3;
constexpr int kCycles = 100;
// Steps for walking the pixels in Learn. The largest, 503, is also the smallest pixel count Init
// accepts.
constexpr int kPrimes[] = {499, 491, 487, 503};

// The open GIFs; an id is a slot.
std::vector<GifFileType*> s_gifs;

int32_t GifTable_FindFreeSlot()
{
    // Reuses the lowest empty slot first. A full table doubles and hands out the first new slot:
    // with 4 GIFs open it grows to 8 and returns 4.
    for (size_t i = 0; i < s_gifs.size(); ++i)
        if (s_gifs[i] == nullptr)
            return static_cast<int32_t>(i);
    const size_t first = s_gifs.size();
    s_gifs.resize(first == 0 ? 1 : first * 2, nullptr);
    return static_cast<int32_t>(first);
}

GifFileType* GifArgument(const ScriptValue* args)
{
    const int32_t id = GetArgInt32(args, 0);
    // Null for an id outside the table and for a slot already emptied by a save, so callers need a
    // single null check.
    return id >= 0 && static_cast<size_t>(id) < s_gifs.size() ? s_gifs[static_cast<size_t>(id)] : nullptr;
}

int32_t BufferOf(const GifFileType* gif)
{
    // Reverses the cast made in F_GifOpen: the pointer holds a buffer id and must not be
    // dereferenced.
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(gif->UserData));
}

int GifWriter_BufferOutput(GifFileType* gif, const GifByteType* bytes, int count)
{
    Buffer_Standard* buffer = Buffer_Get(BufferOf(gif));
    // giflib expects the number of bytes written, so a missing buffer or a failed write answers 0,
    // which it takes as an error.
    return buffer != nullptr && buffer->WriteBytes(BUFFER_U8, bytes, count) == 0 ? count : 0;
}

// Fills the palette in the index order of GifWriter_PaletteIndex, red * 32 + green * 4 + blue. The
// two must change together, or fixed-palette frames show wrong colours.
ColorMapObject* FixedPalette()
{
    GifColorType colours[kColours];
    for (int r = 0; r < 8; ++r)
        for (int g = 0; g < 8; ++g)
            for (int b = 0; b < 4; ++b) {
                GifColorType& c = colours[r * 32 + g * 4 + b];
                // Takes the middle of each step rather than its edge: red step 0 gives 15 and step
                // 7 gives 239; the four blue steps run from 31 to 223.
                c.Red = static_cast<GifByteType>(std::floor((r + 0.5) * 255 * 0.125));
                c.Green = static_cast<GifByteType>(std::floor((g + 0.5) * 255 * 0.125));
                c.Blue = static_cast<GifByteType>(std::floor((b + 0.5) * 255 * 0.25));
            }
    return GifMakeMapObject(kColours, colours);
}

void AddFrameExtensions(SavedImage* frame, int delay)
{
    static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kLoop[] = {1, 0, 0};
    // The application block names the extension and the continuation block carries its data, so
    // the two must stay adjacent and in this order.
    GifAddExtensionBlock(&frame->ExtensionBlockCount, &frame->ExtensionBlocks, APPLICATION_EXT_FUNC_CODE,
                         sizeof kApplication, const_cast<GifByteType*>(kApplication));
    GifAddExtensionBlock(&frame->ExtensionBlockCount, &frame->ExtensionBlocks, CONTINUE_EXT_FUNC_CODE, sizeof kLoop,
                         const_cast<GifByteType*>(kLoop));
    GraphicsControlBlock control = {};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    // GIF delays count hundredths of a second: 5 shows the frame for 50 ms.
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType bytes[4];
    EGifGCBToExtension(&control, bytes);
    GifAddExtensionBlock(&frame->ExtensionBlockCount, &frame->ExtensionBlocks, GRAPHICS_EXT_FUNC_CODE, 4, bytes);
}

// The quantiser's sampling factor for a quality: 1 takes one pixel in
// thirty, 3 every pixel, the others one in ten.
int SamplingFactor(int32_t quality)
{
    return quality == 1 ? 30 : quality == 3 ? 1 : 10;
}

void F_GifOpen(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The answer stays -1 through every early return and changes only once the handle has a slot.
    Result_SetReal(result, -1);
    if (argCount < 2) {
        ReportRuntimeError("gif_open: must specify dimensions for gif", false);
        return;
    }
    const int32_t width = GetArgInt32(args, 0);
    const int32_t height = GetArgInt32(args, 1);
    // A GIF stores its width and height in 16 bits, so 65535 is the largest size either side can
    // have.
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF)
        return;
    const int32_t buffer = Buffer_Create(16384, BUFFER_GROW, 1);
    int error = 0;
    // The buffer id is passed as the user pointer, where BufferOf finds it again. If the open
    // fails, the buffer has no owner and is freed here.
    GifFileType* gif = EGifOpen(reinterpret_cast<void*>(static_cast<intptr_t>(buffer)), GifWriter_BufferOutput, &error);
    if (gif == nullptr) {
        Buffer_Free(buffer);
        return;
    }
    gif->SWidth = width;
    gif->SHeight = height;
    gif->SColorResolution = 8;
    // The optional background colour is stored as a fixed-palette index; without it entry 0 is
    // used.
    gif->SBackGroundColor = argCount >= 3 ? GifWriter_PaletteIndex(GetArgUInt32(args, 2)) : 0;
    gif->SColorMap = FixedPalette();
    const int32_t slot = GifTable_FindFreeSlot();
    s_gifs[static_cast<size_t>(slot)] = gif;
    Result_SetReal(result, slot);
}

void F_GifAddSurface(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount < 3)
        return;
    GifFileType* gif = GifArgument(args);
    const int32_t surface = GetArgInt32(args, 1);
    if (gif == nullptr || !Surface_Exists(surface))
        return;
    const int delay = GetArgInt32(args, 2);
    // The offset counts only as a pair: with four arguments the lone x is ignored and both stay 0.
    const int32_t x = argCount >= 5 ? GetArgInt32(args, 3) : 0;
    const int32_t y = argCount >= 5 ? GetArgInt32(args, 4) : 0;
    const int32_t quality = argCount >= 6 ? GetArgInt32(args, 5) : 10;
    // The arguments are accepted from here on, so the answer is 0 even if a return below adds no
    // frame.
    Result_SetReal(result, 0);

    const int width = gif->SWidth;
    const int height = gif->SHeight;
    const int32_t surfaceWidth = Surface_GetWidth(surface);
    const int32_t surfaceHeight = Surface_GetHeight(surface);
    // The grabbed pixels belong to this function; each path after this one releases them with
    // MemFree.
    uint32_t* pixels = Surface_GrabRect(surface, 0, 0, surfaceWidth, surfaceHeight);
    if (pixels == nullptr)
        return;
    // The sums are made in 64 bits so that an offset near the int32 limit cannot wrap round and
    // pass as inside.
    const auto inside = [&](int i, int j) {
        const int64_t sx = static_cast<int64_t>(x) + i;
        const int64_t sy = static_cast<int64_t>(y) + j;
        return sx >= 0 && sy >= 0 && sx < surfaceWidth && sy < surfaceHeight;
    };
    // Does no bounds check of its own: call it only for a position that inside() accepts.
    const auto source = [&](int i, int j) { return pixels[(static_cast<int64_t>(y) + j) * surfaceWidth + x + i]; };

    // Allocated with malloc because giflib releases a saved image's raster with free.
    auto* raster = static_cast<GifByteType*>(malloc(static_cast<size_t>(width) * height));
    if (raster == nullptr) {
        MemFree(pixels);
        return;
    }
    // With the fixed palette, canvas pixels the surface does not cover keep this background index.
    memset(raster, gif->SBackGroundColor, static_cast<size_t>(width) * height);
    ColorMapObject* map = nullptr;
    if (quality == 0) {
        // Each frame gets its own copy of the palette, since giflib frees a frame's map along with
        // the frame.
        map = GifMakeMapObject(kColours, gif->SColorMap->Colors);
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                if (inside(i, j))
                    raster[j * width + i] = GifWriter_PaletteIndex(source(i, j));
    } else {
        // Uncovered pixels are 0 here, so they take part in the learning as black and are mapped
        // to the entry nearest black.
        std::vector<uint32_t> frame(static_cast<size_t>(width) * height, 0);
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                if (inside(i, j))
                    frame[static_cast<size_t>(j) * width + i] = source(i, j);
        auto* quantiser = new NeuQuant(SamplingFactor(quality));
        if (!quantiser->Init(frame.data(), width, height)) {
            delete quantiser;
            free(raster);
            MemFree(pixels);
            return;
        }
        quantiser->Process();
        GifColorType colours[kColours];
        for (int k = 0; k < kColours; ++k)
            quantiser->Colour(k, &colours[k].Red, &colours[k].Green, &colours[k].Blue);
        // Colours are copied in sorted order, so the positions Lookup returns are valid indices
        // into this map.
        map = GifMakeMapObject(kColours, colours);
        for (size_t n = 0; n < frame.size(); ++n)
            raster[n] = static_cast<GifByteType>(quantiser->Lookup(frame[n]));
        delete quantiser;
    }
    // Both paths have copied what they need into the raster, so the grabbed pixels can go.
    MemFree(pixels);

    SavedImage* image = GifMakeSavedImage(gif, nullptr);
    // Until the image takes them over, the raster and the map still belong to this function and
    // must be freed on failure.
    if (image == nullptr) {
        free(raster);
        GifFreeMapObject(map);
        return;
    }
    image->ImageDesc.Left = 0;
    image->ImageDesc.Top = 0;
    image->ImageDesc.Width = width;
    image->ImageDesc.Height = height;
    image->ImageDesc.Interlace = false;
    // From here the GIF owns the map and the raster; GifFreeSavedImages releases both.
    image->ImageDesc.ColorMap = map;
    image->RasterBits = raster;
    AddFrameExtensions(image, delay);
}

// Encodes the GIF into its buffer (giflib frees the handle), sizes the
// buffer to the file and empties the slot; the buffer's id, or -1.
int32_t Encode(const ScriptValue* args)
{
    GifFileType* gif = GifArgument(args);
    if (gif == nullptr)
        return -1;
    // The buffer id, the frames and the palette are all read before EGifSpew, because the handle
    // is gone afterwards.
    const int32_t buffer = BufferOf(gif);
    s_gifs[static_cast<size_t>(GetArgInt32(args, 0))] = nullptr;
    // The writer closes the handle but leaves its frames, and the palette it
    // replaced by its own copy: they are freed here, the frames through a
    // record that holds only them.
    GifFileType frames = {};
    frames.SavedImages = gif->SavedImages;
    frames.ImageCount = gif->ImageCount;
    ColorMapObject* palette = gif->SColorMap;
    EGifSpew(gif);
    GifFreeSavedImages(&frames);
    GifFreeMapObject(palette);
    if (Buffer_Standard* bytes = Buffer_Get(buffer))
        bytes->Resize(static_cast<int32_t>(bytes->Tell()));
    return buffer;
}

void F_GifSave(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount < 2)
        return;
    // Encoding empties the slot, so the GIF id is spent even if the file cannot be named.
    const int32_t buffer = Encode(args);
    if (buffer < 0)
        return;
    if (Buffer_Standard* bytes = Buffer_Get(buffer)) {
        const char* name = GetArgString(args, 1);
        if (name != nullptr)
            bytes->Save(name, 0, bytes->Size());
    }
    // The buffer served only to carry the bytes to the file; F_GifSaveBuffer instead leaves it to
    // the script.
    Buffer_Free(buffer);
    Result_SetReal(result, 0);
}

void F_GifSaveBuffer(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, argCount >= 1 ? Encode(args) : -1);
}

}  // namespace

uint8_t GifWriter_PaletteIndex(uint32_t colour)
{
    const uint32_t r = colour & 0xFF;
    const uint32_t g = (colour >> 8) & 0xFF;
    const uint32_t b = (colour >> 16) & 0xFF;
    // Red and green keep 3 bits and blue 2. Red 200, green 100, blue 255 gives 6 * 32 + 3 * 4 + 3
    // = 207; white gives 255.
    return static_cast<uint8_t>((r * 8 / 256) * 32 + (g * 8 / 256) * 4 + b * 4 / 256);
}

void GifWriter_FreeAll()
{
    for (GifFileType*& gif : s_gifs) {
        if (gif == nullptr)
            continue;
        // The id is read first because closing frees the handle. The buffer goes last because
        // closing still writes the trailer through GifWriter_BufferOutput.
        const int32_t buffer = BufferOf(gif);
        GifFreeSavedImages(gif);
        int error = 0;
        EGifCloseFile(gif, &error);
        Buffer_Free(buffer);
        gif = nullptr;
    }
    s_gifs.clear();
}

void GifWriter_Register()
{
    static const BuiltinRow kRows[] = {
        {"gif_add_surface", F_GifAddSurface, 3, 0},
        {"gif_save", F_GifSave, 2, 0},
        {"gif_save_buffer", F_GifSaveBuffer, 1, 0},
        {"gif_open", F_GifOpen, -1, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}

// ---- NeuQuant

NeuQuant::NeuQuant(int factor) : m_factor(factor)
{
    if (factor < 1 || factor > 30) {
        ReportError("Sample must be 1..30");
        // Clamped after the report, so a factor of 0 cannot reach the division in Learn.
        m_factor = factor < 1 ? 1 : 30;
    }
}

bool NeuQuant::Init(const uint32_t* pixels, int width, int height)
{
    m_count = width * height;
    if (m_count < 503) {
        ReportError("Gif too small");
        return false;
    }
    // The pixels are not copied: they must stay alive until Process returns. Lookup no longer
    // reads them.
    m_pixels = pixels;
    SetupNet();
    return true;
}

void NeuQuant::SetupNet()
{
    // Entry 2 stays zero here and receives the first pixel in Learn. The others start as a grey
    // ramp, from 0 at entry 3 to about 254 at entry 255.
    for (int c = 0; c < 3; ++c) {
        m_network[0][c] = 0;
        m_network[1][c] = 255;
    }
    for (int i = kReserved; i < kColours; ++i) {
        for (int c = 0; c < 3; ++c)
            m_network[i][c] = (i - kReserved) * 255.0 / (kColours - kReserved);
    }
    for (int i = 0; i < kColours; ++i) {
        m_frequency[i] = 1.0 / kColours;
        m_bias[i] = 0;
    }
}

// Finds two winners by summed channel distance: the nearest entry, and the nearest after
// subtracting each entry's bias. The second is returned for training while the first pays for
// winning, so entries that seldom win gain bias and get their turn.
int NeuQuant::Contest(const double colour[3])
{
    double best = 1e30, bestBiased = 1e30;
    int bestPosition = kReserved, bestBiasedPosition = kReserved;
    for (int i = kReserved; i < kColours; ++i) {
        const double distance = std::fabs(m_network[i][0] - colour[0]) + std::fabs(m_network[i][1] - colour[1]) +
                                std::fabs(m_network[i][2] - colour[2]);
        if (distance < best) {
            best = distance;
            bestPosition = i;
        }
        const double biased = distance - m_bias[i];
        if (biased < bestBiased) {
            bestBiased = biased;
            bestBiasedPosition = i;
        }
        // Every entry's frequency decays a little and feeds its bias. The winner's gain of 1/1024
        // and loss of 1 roughly balance these changes over the whole network.
        m_frequency[i] -= m_frequency[i] / 1024.0;
        m_bias[i] += m_frequency[i];
    }
    m_frequency[bestPosition] += 1.0 / 1024.0;
    m_bias[bestPosition] -= 1.0;
    return bestBiasedPosition;
}

void NeuQuant::AlterNeighbours(double a, int radius, int i, const double colour[3])
{
    // Both bounds are exclusive. Entry 100 with radius 32 moves 69 to 131, and the floor of 2
    // keeps the reserved entries untouched.
    const int low = i - radius > 2 ? i - radius : 2;
    const int high = i + radius < kColours ? i + radius : kColours;
    int j = i + 1, k = i - 1, q = 0;
    const double square = static_cast<double>(radius) * radius;
    while (j < high || k > low) {
        // The pull weakens with distance: full strength for the direct neighbours (q = 0), three
        // quarters at q = 16 with radius 32. The radius must not be 0, which Learn ensures.
        const double step = a * (square - static_cast<double>(q) * q) / square;
        ++q;
        if (j < high) {
            for (int c = 0; c < 3; ++c)
                m_network[j][c] -= (m_network[j][c] - colour[c]) * step;
            ++j;
        }
        if (k > low) {
            for (int c = 0; c < 3; ++c)
                m_network[k][c] -= (m_network[k][c] - colour[c]) * step;
            --k;
        }
    }
}

void NeuQuant::Learn()
{
    // At least 503 pixels and a factor of at most 30 leave 16 samples or more, so the loop runs
    // and entry 2 is set.
    const int samples = m_count / m_factor;
    // A frame too small for a hundred cycles shrinks its radius and rate
    // after every sample.
    const int delta = samples / kCycles > 0 ? samples / kCycles : 1;
    int alpha = 1024;
    int biasedRadius = 2048;
    int radius = biasedRadius >> 6;
    // A radius of 1 would reach no neighbour, as the bounds in AlterNeighbours are exclusive.
    if (radius <= 1)
        radius = 0;
    const int alphaDecrease = 30 + (m_factor - 1) / 3;
    int step = kPrimes[3];
    // A prime that does not divide the pixel count visits each pixel once before repeating. For
    // 10000 pixels 499 is taken.
    for (int prime : {kPrimes[0], kPrimes[1], kPrimes[2]}) {
        if (m_count % prime != 0) {
            step = prime;
            break;
        }
    }
    int64_t position = 0;
    for (int i = 0; i < samples;) {
        const uint32_t pixel = m_pixels[position];
        const double colour[3] = {static_cast<double>((pixel >> 16) & 0xFF), static_cast<double>((pixel >> 8) & 0xFF),
                                  static_cast<double>(pixel & 0xFF)};
        if (i == 0)
            for (int c = 0; c < 3; ++c)
                m_network[2][c] = colour[c];
        int chosen = -1;
        // A sample equal to a reserved colour trains nothing, as that colour already has an exact
        // entry. The first sample always ends here.
        for (int r = 0; r < kReserved && chosen < 0; ++r)
            if (m_network[r][0] == colour[0] && m_network[r][1] == colour[1] && m_network[r][2] == colour[2])
                chosen = r;
        if (chosen < 0)
            chosen = Contest(colour);
        if (chosen >= kReserved) {
            const double a = alpha / 1024.0;
            for (int c = 0; c < 3; ++c)
                m_network[chosen][c] -= (m_network[chosen][c] - colour[c]) * a;
            if (radius > 0)
                AlterNeighbours(a, radius, chosen, colour);
        }
        position = (position + step) % m_count;
        ++i;
        if (i % delta == 0) {
            // After the first cycle the radius falls from 32 to 30 (2048 - 68 = 1980, shifted by
            // 6); with factor 10 alpha falls from 1024 to 993.
            biasedRadius -= biasedRadius / 30;
            radius = biasedRadius >> 6;
            if (radius <= 1)
                radius = 0;
            alpha -= alpha / alphaDecrease;
        }
    }
}

void NeuQuant::Unbias()
{
    for (int i = 0; i < kColours; ++i) {
        for (int c = 0; c < 3; ++c) {
            // Rounds to the nearest integer, then clamps to a byte's range.
            int value = static_cast<int>(m_network[i][c] + 0.5);
            m_colourMap[i][c] = value < 0 ? 0 : value > 255 ? 255 : value;
        }
        m_colourMap[i][3] = i;
    }
}

// Sorts the colour map by green and records, for each green value, where Lookup starts. With green
// 10 at positions 0 to 3 and 20 from 4 on, index 10 is 2, the middle of its run, and 11 to 19 are
// 4.
void NeuQuant::BuildIndex()
{
    int previous = 0;
    int start = 0;
    for (int i = 0; i < kColours; ++i) {
        int smallest = i;
        int value = m_colourMap[i][1];
        for (int j = i + 1; j < kColours; ++j) {
            if (m_colourMap[j][1] < value) {
                smallest = j;
                value = m_colourMap[j][1];
            }
        }
        if (smallest != i)
            for (int c = 0; c < 4; ++c)
                std::swap(m_colourMap[i][c], m_colourMap[smallest][c]);
        if (value != previous) {
            m_index[previous] = (start + i) >> 1;
            for (int j = previous + 1; j < value; ++j)
                m_index[j] = i;
            previous = value;
            start = i;
        }
    }
    // The last run has no successor to close it; greens above it start at the final entry.
    m_index[previous] = (start + kColours - 1) >> 1;
    for (int j = previous + 1; j < kColours; ++j)
        m_index[j] = kColours - 1;
}

void NeuQuant::Process()
{
    Learn();
    Unbias();
    BuildIndex();
}

int NeuQuant::Lookup(uint32_t pixel) const
{
    const int b = static_cast<int>((pixel >> 16) & 0xFF);
    const int g = static_cast<int>((pixel >> 8) & 0xFF);
    const int r = static_cast<int>(pixel & 0xFF);
    // Larger than the greatest possible distance, 765, so the first entry weighed is accepted.
    int best = 1000;
    int found = 0;
    // Weighs the entry at position; false once its channel-1 distance in the
    // direction of the walk (sign +1 up, -1 down) reaches the best, which
    // ends the search that way.
    const auto consider = [&](int position, int sign) {
        const int* entry = m_colourMap[position];
        int distance = sign * (entry[1] - g);
        if (distance >= best)
            return false;
        // Abs is needed because a green above every entry starts at the last one, where the upward
        // distance is negative.
        distance = std::abs(distance) + std::abs(entry[0] - b);
        if (distance < best) {
            distance += std::abs(entry[2] - r);
            if (distance < best) {
                best = distance;
                found = position;
            }
        }
        return true;
    };
    // Walks outwards both ways. Green alone is a lower bound of the full distance and the map is
    // sorted by it, so a side can stop as soon as that bound reaches the best.
    int up = m_index[g];
    int down = up - 1;
    while (up < kColours || down >= 0) {
        if (up < kColours)
            up = consider(up, 1) ? up + 1 : kColours;
        if (down >= 0)
            down = consider(down, -1) ? down - 1 : -1;
    }
    return found;
}

// Channels are stored in the order blue, green, red, so they are read back in reverse.
void NeuQuant::Colour(int k, uint8_t* red, uint8_t* green, uint8_t* blue) const
{
    *red = static_cast<uint8_t>(m_colourMap[k][2]);
    *green = static_cast<uint8_t>(m_colourMap[k][1]);
    *blue = static_cast<uint8_t>(m_colourMap[k][0]);
}
