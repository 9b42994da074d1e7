// fuzz_seeds OUT SOURCE: writes the seed corpus of every fuzz target into
// OUT/<target>/, made from the project's own fixtures: the demonstration
// game's description and small games described here (SOURCE is the source
// tree, for the game art they use), images from the image libraries'
// encoders, assembled code, container and value texts from their writers,
// INI texts, recorded input frames and pad mapping lines. Inputs named
// "fault-..." are those of faults found by fuzzing before: a corpus run
// fails if one comes back.
#include <cstdint>
#include <cstdio>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "OggClaim.h"
#include "WaveFixture.h"
#include "ZlibBomb.h"
#include "asm/Assembler.h"
#include "data/ImageFixtures.h"
#include "datafile/DataFileWriter.h"
#include "datafile/DescriptionText.h"
#include "datafile/VectorBlob.h"
#include "skeleton/TinySkeletonText.h"
#include "ds/DsContainers.h"
#include "vm/BufferTestSupport.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptArray.h"
#include "vm/ValueSerialise.h"

namespace {

namespace fs = std::filesystem;

fs::path g_out;
fs::path g_source;
bool g_failed = false;

void Seed(const char* target, const std::string& name, const void* bytes, size_t size)
{
    const fs::path folder = g_out / target;
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    if (!out) {
        fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", target, name.c_str());
        g_failed = true;
    }
}

void Seed(const char* target, const std::string& name, const std::vector<uint8_t>& bytes)
{
    Seed(target, name, bytes.data(), bytes.size());
}

void Seed(const char* target, const std::string& name, const std::string& text)
{
    Seed(target, name, text.data(), text.size());
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The low bytes of v, least significant first.
void PutLittle(Bytes* out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Fail(const char* what, const char* detail)
{
    fprintf(stderr, "fuzz_seeds: %s: %s\n", what, detail);
    g_failed = true;
}

// ---------------------------------------------------------------------------
// Data files

void DataFileSeed(const std::string& name, const std::string& description)
{
    GameDescription game;
    DescError error;
    DataFileImage image;
    if (!Desc_ParseText(description.c_str(), &game, &error) || !DataFile_Write(&game, &image, &error)) {
        Fail(name.c_str(), error.text);
        return;
    }
    Seed("datafile", name, image.bytes, image.size);
    DataFile_FreeImage(&image);
}

void DataFileSeeds()
{
    DataFileSeed("demo", ReadText(g_source / "content/demo.txt"));
    const std::string art = (g_source / "content/sprites").string();
    const std::string game = R"(
game name="Seed" project="Seed" width=320 height=240 id=3
options show_cursor=1 colour=0x101820
constant SPEED 3
constant GREETING "hi"

code
.entry gml_init
    push.i.i 5
    pop.v.i global.score
    exit.i
.entry scr_add args=1
    push.v global.score
    call.i answer 1
    ret.v
.entry o_ship_create
    push.i.i -1
    pushenv done
body:
    push.v self.x
    push.i.i 2
    conv.i.v
    add.v.v
    pop.v.v self.x
done:
    popenv body
    push.s "ship"
    conv.s.v
    popz.v
    exit.i
.entry o_ship_step
    push.v self.x
    push.i 300
    conv.i.v
    set.v.v gt
    bf stay
    push.i.i 0
    pop.v.i self.x
stay:
    exit.i
.entry moment
    exit.i
end

script scr_add code=scr_add
global_init gml_init

sprite spr_ship file=")" + art +
                             R"(/s11_projectile.png" frames=1 origin_x=2 origin_y=2 precise=1
sprite spr_bar file=")" + art +
                             R"(/s05_bar.png" frames=1 bbox_mode=2 bbox_left=0 bbox_top=0 bbox_right=3 bbox_bottom=1

object o_base
    event create code=o_ship_create
end
object o_ship sprite=0 parent=o_base depth=-5 solid=1
    event step code=o_ship_step
end

timeline tl_intro
    moment 10 code=moment
end

path pth_line
    point 0 0 100
    point 50 0 100
end

room rm_first caption="First" width=320 height=240 speed=30 views=1 gravity_x=0 gravity_y=10
    view 0 visible=1 x=0 y=0 width=160 height=120 port_width=320 port_height=240
    instance o_ship x=32 y=64
    instance o_base x=100 y=100
end
room rm_second width=64 height=64
end
)";
    DataFileSeed("small-game", game);
    // A sprite's origin far from its frame once overflowed the culling
    // radius's arithmetic.
    DataFileSeed("fault-sprite-origin", R"(
game name="Seed" project="Seed" width=320 height=240 id=3
sprite spr_far file=")" + art + R"(/s11_projectile.png" frames=1 origin_x=2147483647 origin_y=-2147483648
room rm_only width=64 height=64
end
)");
    // Sounds of the audio engine: their records, entries and WAVE data.
    const fs::path wave = fs::temp_directory_path() / "fuzz-seed-sound.wav";
    WriteWave(wave.string(), {0, 1000, -1000, 32767, -32768, 7});
    DataFileSeed("sounds", R"(
game name="Seed" project="Seed" width=320 height=240 id=3
options new_audio=1
sound snd_a file=")" + wave.string() +
                               R"(" volume=0.5
sound snd_b file=")" + wave.string() +
                               R"(" kind=101 group=0
room rm_only width=64 height=64
end
)");
    fs::remove(wave);
    // A room's gravity beyond the int range was converted unchecked.
    DataFileSeed("fault-room-gravity", R"(
game name="Seed" project="Seed" width=320 height=240 id=3
room rm_only width=64 height=64 gravity_x=1e30 gravity_y=-1e16
end
)");
}

// ---------------------------------------------------------------------------
// Images

void ImageSeeds()
{
    Seed("image_png", "rgba", MakeRgbaPng(2, 2, Bytes(16, 0x80)));
    PngImage palette;
    palette.width = 3;
    palette.height = 2;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.depth = 4;
    palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    palette.paletteAlpha = {255, 128};
    palette.rows = {0x01, 0x20, 0x12, 0x00};
    Seed("image_png", "palette-4bit", MakePng(palette));
    PngImage grey;
    grey.width = 2;
    grey.height = 1;
    grey.colourType = PNG_COLOR_TYPE_GRAY;
    grey.depth = 16;
    grey.rows = {0x12, 0x34, 0xFF, 0xFF};
    grey.greyKey = true;
    grey.greyKeyValue = 0xFFFF;
    Seed("image_png", "grey-16bit-key", MakePng(grey));
    Seed("image_png", "game-art", ReadText(g_source / "content/sprites/s05_bar.png"));

    Seed("image_jpeg", "grey", MakeGreyJpeg(4, 3, 0x60));
    Seed("image_jpeg", "grey-wide", MakeGreyJpeg(17, 2, 0xF0));
    // A frame header claiming 1771 x 13174 pixels over a scan of four bytes
    // closed by an end marker was decoded whole over made-up blocks.
    Bytes claimed = MakeGreyJpeg(16, 16, 0x60);
    for (size_t i = 0; i + 8 < claimed.size(); ++i) {
        if (claimed[i] == 0xFF && claimed[i + 1] == 0xC0) {
            const uint8_t size[4] = {0x33, 0x76, 0x06, 0xEB};  // height, width
            memcpy(&claimed[i + 5], size, 4);
        } else if (claimed[i] == 0xFF && claimed[i + 1] == 0xDA) {
            const size_t scan = i + 2 + (claimed[i + 2] << 8 | claimed[i + 3]);
            claimed.resize(scan + 4);
            claimed.push_back(0xFF);
            claimed.push_back(0xD9);
            break;
        }
    }
    Seed("image_jpeg", "fault-claimed-rows", claimed);

    GifImage gif;
    gif.globalColours = {{0, 0, 0}, {255, 255, 255}};
    gif.indices = {0, 1, 1, 0};
    Seed("image_gif", "global-table", MakeGif(gif));
    GifImage placed;
    placed.screenWidth = 4;
    placed.screenHeight = 3;
    placed.left = 1;
    placed.top = 1;
    placed.localColours = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {1, 2, 3}};
    placed.indices = {0, 1, 2, 3};
    placed.controlFlags = 1;
    placed.transparentIndex = 2;
    Seed("image_gif", "placed-transparent", MakeGif(placed));
    // The first image of a 4 x 4 screen claiming 33153 x 33153 pixels, with
    // two bytes of data: its pixels were allocated (a gigabyte) before any
    // was read.
    const uint8_t claimedGif[] = {'G',  'I', 'F',  '8',  '7',  'a',  4,    0,    4,    0,
                                  0x80, 0,   0,                                            // screen, 2 colours
                                  0,    0,   0,    0xFF, 0xFF, 0xFF,                       // colour table
                                  0x2C, 0,   0,    0,    0,    0x81, 0x81, 0x81, 0x81, 0,  // image 33153 x 33153
                                  2,    2,   0x44, 0x01, 0,    0x3B};                      // LZW data, end
    Seed("image_gif", "fault-claimed-image", claimedGif, sizeof claimedGif);
    // A screen of 11383 x 14177 over an image with no data: the screen must
    // not be made before the image has been read.
    const uint8_t claimedScreen[] = {'G',  'I',  'F',  '8',  '7', 'a', 0x77, 0x2C, 0x61, 0x37, 0x80, 0, 0, 0, 0, 0,
                                     0xFF, 0xFF, 0xFF, 0x2C, 0,   0,   0,    0,    2,    0,    2,    0, 0, 2, 0, 0x3B};
    Seed("image_gif", "fault-claimed-screen", claimedScreen, sizeof claimedScreen);

    // BMP files: the 14-byte file head, the 40-byte info head, a palette
    // for the indexed depths, then rows padded to four bytes.
    auto bmp = [](int32_t width, int32_t height, uint16_t bits, const Bytes& palette, const Bytes& pixels) {
        Bytes out;
        const auto u16 = [&out](uint32_t v) { PutLittle(&out, v, 2); };
        const auto u32 = [&out](uint32_t v) { PutLittle(&out, v, 4); };
        const uint32_t offset = 54 + static_cast<uint32_t>(palette.size());
        out.push_back('B');
        out.push_back('M');
        u32(offset + static_cast<uint32_t>(pixels.size()));
        u32(0);
        u32(offset);
        u32(40);
        u32(static_cast<uint32_t>(width));
        u32(static_cast<uint32_t>(height));
        u16(1);
        u16(bits);
        u32(0);
        u32(static_cast<uint32_t>(pixels.size()));
        u32(2835);
        u32(2835);
        u32(static_cast<uint32_t>(palette.size() / 4));
        u32(0);
        out.insert(out.end(), palette.begin(), palette.end());
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    };
    Seed("image_bmp", "24bit-bottom-up", bmp(2, 2, 24, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}));
    Seed("image_bmp", "32bit-top-down", bmp(2, -1, 32, {}, {1, 2, 3, 4, 5, 6, 7, 8}));
    Seed("image_bmp", "8bit-palette", bmp(3, 1, 8, {0, 0, 255, 0, 0, 255, 0, 0}, {0, 1, 1, 0}));
    Seed("image_bmp", "4bit-palette", bmp(2, 1, 4, {0, 0, 0, 0, 255, 255, 255, 0}, {0x10, 0, 0, 0}));
    Seed("image_bmp", "1bit", bmp(9, 1, 1, {0, 0, 0, 0, 255, 255, 255, 0}, {0xA5, 0x80, 0, 0}));
}

// ---------------------------------------------------------------------------
// Bytecode: one entry of an assembled program, behind the target's head of
// local count, argument count and start in words.

void EntrySeed(const std::string& name, const std::string& source)
{
    AsmProgram program;
    AsmError error;
    if (!Asm_Assemble(source.c_str(), &program, &error) || program.entryCount < 1) {
        Fail(name.c_str(), error.text);
        return;
    }
    for (int32_t i = 0; i < program.entryCount; ++i) {
        const AsmEntry& entry = program.entries[i];
        Bytes bytes = {static_cast<uint8_t>(entry.localCount), static_cast<uint8_t>(entry.argWord),
                       static_cast<uint8_t>(entry.startOffset / 4), static_cast<uint8_t>(entry.startOffset / 1024)};
        bytes.insert(bytes.end(), program.code, program.code + program.length);
        Seed("bytecode", name + "-" + entry.name, bytes);
    }
}

void BytecodeSeeds()
{
    std::string demo = ReadText(g_source / "content/demo.txt");
    const size_t start = demo.find("\ncode\n");
    const size_t end = demo.find("\nend\n", start);
    if (start == std::string::npos || end == std::string::npos)
        Fail("demo code", "no code block in content/demo.txt");
    else
        EntrySeed("demo", demo.substr(start + 6, end - start - 6));
    EntrySeed("shapes", R"(
.entry main locals=2
    push.i.i 1
    push.d 1.5
    push.i.i 2
    conv.i.v
    popz.v
    popz.d
    popz.i
    push.b true
    bf other
    push.d 1
    popz.d
    b joined
other:
    push.i.i 1
    conv.i.v
    popz.v
joined:
    push.i.i -1
    pushenv done
body:
    push.v self.x[]
    popz.v
done:
    popenv body
    push.l.v local.#100000
    dup.v 0
    add.v.v
    pop.v.v local.#100001
    push.s "text"
    conv.s.v
    call.i 7 1
    ret.v
)");
    EntrySeed("swap", R"(
.entry main
    push.i.i 1
    conv.i.v
    push.i.i 2
    conv.i.v
    push.i.i 3
    conv.i.v
    dup.v swap 1 1
    popz.v
    popz.v
    popz.v
    exit.i
)");
    // Entries of repeated duplicates once made the checks take gigabytes and
    // seconds, and overflowed the depth count at 2 MB.
    std::string doubling = ".entry main\n push.i.i 1\n conv.i.v\n";
    for (int i = 0; i <= 8; ++i)
        doubling += " dup.v " + std::to_string((1 << i) - 1) + "\n";
    std::string big = doubling;
    for (int i = 0; i < 520000; ++i)
        big += " dup.v 255\n";
    EntrySeed("fault-stack-depth", big);
}

// ---------------------------------------------------------------------------
// Container texts

std::string TextOf(char* written)
{
    std::string text = written;
    MemFree(written);
    return text;
}

std::string Hex32(int32_t value)
{
    char text[9];
    const auto bits = static_cast<uint32_t>(value);
    snprintf(text, sizeof text, "%02X%02X%02X%02X", bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF, bits >> 24);
    return text;
}

void Number(ScriptValue* slot, double d)
{
    slot->bits = 0;
    slot->flags = 0;
    slot->real = d;
    slot->kind = KIND_NUMBER;
}

void DsSeeds()
{
    ScriptValue one, word, whole, big, flag, nothing, array;
    Number(&one, 1.0);
    MakeStringValue(&word, "ab");
    whole.bits = 0;
    whole.flags = 0;
    whole.i32 = -7;
    whole.kind = KIND_INT32;
    big.flags = 0;
    big.i64 = -1;
    big.kind = KIND_INT64;
    Number(&flag, 1.0);
    flag.kind = KIND_BOOL;
    nothing.bits = 0;
    nothing.flags = 0;
    nothing.kind = KIND_UNDEFINED;
    array.bits = 0;
    array.flags = 0;
    array.kind = KIND_UNDEFINED;
    SetIndexedValue(&array, &one, 0);
    SetIndexedValue(&array, &word, ARRAY_ROW_STRIDE + 1);
    const ScriptValue* values[] = {&one, &word, &whole, &big, &flag, &nothing, &array};

    CDS_List list;
    for (const ScriptValue* v : values)
        list.Add(v);
    Seed("ds_read", "list", TextOf(list.Write()));
    CDS_Stack stack;
    CDS_Queue queue;
    CDS_Priority priority;
    for (const ScriptValue* v : values) {
        stack.Push(v);
        queue.Enqueue(v);
        priority.Add(v, &one);
    }
    Seed("ds_read", "stack", TextOf(stack.Write()));
    Seed("ds_read", "queue", TextOf(queue.Write()));
    Seed("ds_read", "priority", TextOf(priority.Write()));
    CDS_Grid grid(2, 3);
    grid.SetCell(1, 2, &word);
    grid.SetCell(0, 1, &array);
    Seed("ds_read", "grid", TextOf(grid.Write()));
    CDS_Map map;
    map.Add(&word, &one);
    map.Add(&one, &array);
    map.Add(&whole, &word);
    Seed("ds_read", "map", TextOf(map.Write()));
    // The previous layout (the tag below the current one) and the old
    // textual map form.
    Seed("ds_read", "list-previous-layout", Hex32(301) + Hex32(2) + Hex32(0) + "000000000000F03F" + Hex32(7));
    Seed("ds_read", "old-map-text", "1:6B:4000000000000000,0:3FF0:40,3:6B:6F6B");
    // A grid as wide as an int and 0 high once counted through its columns
    // on every read and write.
    Seed("ds_read", "fault-grid-zero-side", Hex32(602) + Hex32(INT32_MAX) + Hex32(0));
    // Equal keys of the old map form were kept twice.
    Seed("ds_read", "fault-old-map-repeated-key", "1:6B:4000000000000000,1:6B:4008000000000000");
    // A reader with no bytes read a string from a null pointer.
    Seed("ds_read", "fault-empty-text", "");
    ReleaseValue(&word);
    ReleaseValue(&array);
}

// ---------------------------------------------------------------------------
// Serialised values

void ValueSeeds()
{
    ScriptValue array;
    array.bits = 0;
    array.flags = 0;
    array.kind = KIND_UNDEFINED;
    ScriptValue one, word, whole;
    Number(&one, 2.5);
    MakeStringValue(&word, "w");
    whole.bits = 0;
    whole.flags = 0;
    whole.i32 = 9;
    whole.kind = KIND_INT32;
    SetIndexedValue(&array, &one, 0);
    SetIndexedValue(&array, &word, 1);
    SetIndexedValue(&array, &whole, ARRAY_ROW_STRIDE);
    ScriptValue inner;
    inner.bits = 0;
    inner.flags = 0;
    inner.kind = KIND_UNDEFINED;
    SetIndexedValue(&inner, &one, 0);
    SetIndexedValue(&array, &inner, 2);
    ScriptValue big, flag, pointer, nothing;
    big.flags = 0;
    big.i64 = INT64_MIN;
    big.kind = KIND_INT64;
    Number(&flag, 1.0);
    flag.kind = KIND_BOOL;
    pointer.flags = 0;
    pointer.bits = 0;
    pointer.kind = KIND_PTR;
    nothing.bits = 0;
    nothing.flags = 0;
    nothing.kind = KIND_UNDEFINED;
    const struct {
        const char* name;
        const ScriptValue* value;
    } values[] = {{"number", &one}, {"string", &word}, {"int32", &whole},       {"int64", &big},
                  {"bool", &flag},  {"ptr", &pointer}, {"undefined", &nothing}, {"array", &array}};
    for (const auto& v : values) {
        MemoryBuffer buffer;
        WriteValueToBuffer(v.value, &buffer);
        Seed("value_read", v.name, buffer.bytes);
    }
    // An unset element read from a buffer ended the game when printed; a
    // kind word with bits above the kind read a pointer without its payload.
    const uint8_t unset[] = {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x00};
    Seed("value_read", "fault-unset", unset, sizeof unset);
    const uint8_t unsetWhole[] = {0xFF, 0xFF, 0xFF, 0x00};
    Seed("value_read", "fault-unset-whole", unsetWhole, sizeof unsetWhole);
    const uint8_t highBits[] = {2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0,    0,      // an array, one row of two
                                3, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,    0,      // a ptr kind with a high bit
                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};  // the number 1
    Seed("value_read", "fault-kind-high-bits", highBits, sizeof highBits);
    ReleaseValue(&inner);
    ReleaseValue(&word);
    ReleaseValue(&array);
}

// ---------------------------------------------------------------------------
// INI texts, input recordings and pad mappings

void IniSeeds()
{
    Seed("ini", "options", "[Windows]\r\nName=Seed\r\nFullscreen=1\r\n[Linux]\nScale=-3\n");
    Seed("ini", "comments-and-blanks", "# head\n; also\n[ A ]\n key = value with blanks ;tail\nempty=\nnovalue\n");
    Seed("ini", "repeated", "[S]\nk=1\nk=2\n[S]\nk=3\n[T]k=\"quoted\"\n");
}

constexpr size_t kFrameSize = 3034;

void PutI32(Bytes* frame, size_t at, int32_t value)
{
    memcpy(frame->data() + at, &value, 4);
}

void PlaybackSeeds()
{
    Bytes still(kFrameSize, 0);
    Seed("playback", "still", still);
    Bytes typing(kFrameSize, 0);
    typing[0] = 'a';
    typing[2] = 'a';
    typing[4] = 'b';
    PutI32(&typing, 2052, 65);
    PutI32(&typing, 2056, 66);
    typing[2060 + 65] = 1;
    typing[2572 + 66] = 1;
    typing[2908] = 1;
    typing[2998] = 1;
    PutI32(&typing, 3018, 700);
    PutI32(&typing, 3022, 400);
    PutI32(&typing, 3026, 320);
    PutI32(&typing, 3030, 200);
    Bytes two = still;
    two.insert(two.end(), typing.begin(), typing.end());
    two.insert(two.end(), 100, 0);  // and part of a frame
    Seed("playback", "two-steps", two);
    // A played-back mouse five million pixels away overflowed the window to
    // room mapping.
    Bytes far = still;
    PutI32(&far, 3026, 5000000);
    PutI32(&far, 3030, -5000000);
    Seed("playback", "fault-mouse-far", far);
}

void GamepadSeeds()
{
    Seed("gamepad_mapping", "builtin",
         "# Windows - DINPUT\n"
         "8f0e1200000000000000504944564944,Acme,a:b0,b:b1,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,"
         "leftshoulder:b4,leftstick:b10,lefttrigger:b5,leftx:a0,lefty:a1,rightshoulder:b6,rightstick:b11,"
         "righttrigger:b7,rightx:a3,righty:a2,start:b9,x:b2,y:b3,platform:Windows,\n"
         "4c05c405000000000000504944564944,Sony DualShock 4,a:b1,b:b2,lefttrigger:a3,righttrigger:a4,"
         "platform:Windows,\r\n");
    Seed("gamepad_mapping", "flags-and-platforms",
         "abc,Pad,leftx:+a2,righty:-a3~,guide:,turbo:b9,platform:linux,\n"
         "def,Other,PLATFORM:Mac OS X,a:b99999999999999,junk,b:b1\n");
    // A hat of a two-digit index read its mask from the wrong place: "h10.4"
    // had no mask, "h10-4" the mask -4, written as a line that read back
    // otherwise.
    Seed("gamepad_mapping", "fault-hat-index", "abc,Pad,dpup:h10.4,dpdown:h123.8,dpleft:h10-4,\n");
}

// ---------------------------------------------------------------------------
// Binary buffers: operation lists (FuzzBuffer.cpp), an operation byte with
// the slot in its high nibble and its operands.

struct Ops {
    Bytes bytes;
    Ops& Byte(uint8_t b)
    {
        bytes.push_back(b);
        return *this;
    }
    template <typename T>
    Ops& Put(T value)
    {
        const auto* raw = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), raw, raw + sizeof value);
        return *this;
    }
    Ops& Text(const std::string& text)
    {
        Byte(static_cast<uint8_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    Ops& NumberValue(double d) { return Put(d); }
    Ops& TextValue(const std::string& text) { return Text(text); }
    Ops& Make(int slot, uint8_t kind, uint16_t size, uint8_t alignment)
    {
        return Byte(static_cast<uint8_t>(slot << 4)).Byte(kind).Put(size).Byte(alignment);
    }
};

void BufferSeeds()
{
    constexpr uint8_t kU8 = 1, kS32 = 6, kF64 = 9, kString = 11, kText = 13;
    Ops typed;
    typed.Make(0, 1, 8, 4);
    typed.Byte(0x01).Byte(kS32).NumberValue(-5).Byte(0x01).Byte(kF64).NumberValue(0.25);
    typed.Byte(0x01).Byte(kString).TextValue("hello").Byte(0x03).Byte(0).Put<int32_t>(0);
    typed.Byte(0x02).Byte(kS32).Byte(0x02).Byte(kF64).Byte(0x02).Byte(kString);
    typed.Byte(0x09).Put<int32_t>(0).Put<int32_t>(-1).Byte(0x0C);
    Seed("buffer", "typed-round-trip", typed.bytes);
    Ops ranges;
    ranges.Make(0, 2, 16, 1).Make(1, 0, 32, 4);
    ranges.Byte(0x06).Put<int32_t>(3).Put<int32_t>(40).Byte(kU8).NumberValue(7).Put<int32_t>(3).Byte(1);
    ranges.Byte(0x17).Byte(0).Put<int32_t>(2).Put<int32_t>(20).Put<int32_t>(4);
    ranges.Byte(0x0A).Text("aGVsbG8=").Put<int32_t>(0).Put<int32_t>(-1);
    ranges.Byte(0x15).Put<int32_t>(30).Byte(kS32).NumberValue(1e10);
    Seed("buffer", "fill-copy-base64", ranges.bytes);
    // An empty text written past the end of a grow buffer of size 0 doubled
    // 0 for ever.
    Ops empty;
    empty.Make(0, 1, 0, 1).Byte(0x03).Byte(0).Put<int32_t>(3).Byte(0x01).Byte(kText).TextValue("");
    Seed("buffer", "fault-grow-from-nothing", empty.bytes);
    // Fill and copy of a whole int's count over a wrap buffer walked the
    // whole count.
    Ops wrap;
    wrap.Make(0, 2, 12, 4).Make(1, 2, 5, 1);
    wrap.Byte(0x06).Put<int32_t>(0).Put<int32_t>(INT32_MAX).Byte(kU8).NumberValue(7).Put<int32_t>(-1).Byte(1);
    wrap.Byte(0x06).Put<int32_t>(3).Put<int32_t>(INT32_MAX).Byte(kU8).NumberValue(9).Put<int32_t>(5).Byte(0);
    wrap.Byte(0x07).Byte(1).Put<int32_t>(2).Put<int32_t>(INT32_MAX).Put<int32_t>(3);
    Seed("buffer", "fault-wrap-whole-count", wrap.bytes);
    // A grow buffer copied into itself past its end read from the block its
    // growth had freed.
    Ops self;
    self.Make(0, 1, 4, 1).Byte(0x07).Byte(0).Put<int32_t>(0).Put<int32_t>(4).Put<int32_t>(2);
    Seed("buffer", "fault-copy-into-itself", self.bytes);
}

// ---------------------------------------------------------------------------
// Zip archives, written here entry by entry: stored entries whose sizes
// can claim what they like.

struct ZipEntry {
    std::string name;
    std::string data;
    uint32_t claimedSize;
};

Bytes Zip(const std::vector<ZipEntry>& entries)
{
    Bytes out;
    const auto u16 = [&out](uint32_t v) { PutLittle(&out, v, 2); };
    const auto u32 = [&out](uint32_t v) { PutLittle(&out, v, 4); };
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> crcs;
    for (const ZipEntry& e : entries) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        crcs.push_back(static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()))));
        u32(0x04034B50);
        u16(10);
        u16(0);
        u16(0);  // stored
        u16(0);
        u16(0);
        u32(crcs.back());
        u32(static_cast<uint32_t>(e.data.size()));
        u32(e.claimedSize);
        u16(static_cast<uint32_t>(e.name.size()));
        u16(0);
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    const auto directory = static_cast<uint32_t>(out.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& e = entries[i];
        u32(0x02014B50);
        u16(20);
        u16(10);
        u16(0);
        u16(0);
        u16(0);
        u16(0);
        u32(crcs[i]);
        u32(static_cast<uint32_t>(e.data.size()));
        u32(e.claimedSize);
        u16(static_cast<uint32_t>(e.name.size()));
        u16(0);
        u16(0);
        u16(0);
        u16(0);
        u32(0);
        u32(offsets[i]);
        out.insert(out.end(), e.name.begin(), e.name.end());
    }
    const auto directorySize = static_cast<uint32_t>(out.size()) - directory;
    u32(0x06054B50);
    u16(0);
    u16(0);
    u16(static_cast<uint32_t>(entries.size()));
    u16(static_cast<uint32_t>(entries.size()));
    u32(directorySize);
    u32(directory);
    u16(0);
    return out;
}

void ZipSeeds()
{
    Seed("zip", "entries-and-folders", Zip({{"maps/one.txt", "first", 5}, {"top.txt", "second", 6}, {"maps/", "", 0}}));
    Seed("zip", "names-that-leave", Zip({{"../up.txt", "x", 1}, {"/abs.txt", "x", 1}, {"a/../../b", "x", 1}}));
    // Entries claiming a gigabyte over a few bytes were written at the
    // claimed size, the rest from memory.
    Seed("zip", "fault-claimed-size", Zip({{"big1.bin", "abc", 1u << 30}, {"big2.bin", "defg", 1u << 30}}));
}

// ---------------------------------------------------------------------------
// Save-area names: the name, a zero byte, the bytes to write.

void SaveNameSeeds()
{
    const std::string seeds[][2] = {
        {"plain", std::string("scores.txt\0"
                              "10 20",
                              16)},
        {"nested", std::string("a/b/c.dat\0"
                               "x",
                               11)},
        {"backslashes", std::string("win\\style.txt\0"
                                    "y",
                                    15)},
        {"parent", std::string("../outside.txt\0"
                               "z",
                               15)},
        {"absolute", std::string("/tmp/abs.txt\0"
                                 "z",
                                 13)},
        {"through-link", std::string("out/evil.txt\0"
                                     "z",
                                     13)},
        {"dots", std::string("./a/./b/..x\0"
                             "d",
                             12)},
        {"working-directory", std::string("/tmp/../proc/self/x\0"
                                          "w",
                                          21)},
        {"empty-name", std::string("\0"
                                   "data",
                                   5)},
    };
    for (const auto& seed : seeds)
        Seed("save_names", seed[0], seed[1]);
}

// ---------------------------------------------------------------------------
// Built-ins called with argument lists (FuzzBuiltins.cpp): each call names
// its built-in (0xFF, length, name) and gives its arguments.

struct Calls {
    Bytes bytes;
    struct Arg {
        uint8_t kind;
        Bytes payload;
    };
    static Arg Special(uint8_t index) { return {1, {index}}; }
    static Arg Small(uint8_t n) { return {static_cast<uint8_t>(8 + n), {}}; }
    static Arg Real(double d)
    {
        Bytes raw(8);
        memcpy(raw.data(), &d, 8);
        return {0, raw};
    }
    static Arg Text(const std::string& text)
    {
        Bytes raw = {static_cast<uint8_t>(text.size())};
        raw.insert(raw.end(), text.begin(), text.end());
        return {2, raw};
    }
    Calls& Call(const std::string& name, const std::vector<Arg>& args)
    {
        bytes.push_back(0xFF);
        bytes.push_back(static_cast<uint8_t>(name.size()));
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(static_cast<uint8_t>(args.size()));
        for (const Arg& a : args) {
            bytes.push_back(a.kind);
            bytes.insert(bytes.end(), a.payload.begin(), a.payload.end());
        }
        return *this;
    }
};

void BuiltinSeeds()
{
    // Indices of the target's table of special numbers.
    constexpr uint8_t kNaN = 4, kInf = 5, kMinusInf = 6, kBig = 7, kMinusBig = 8;
    Calls plain;
    plain.Call("instance_create", {Calls::Real(10), Calls::Real(20), Calls::Small(1)})
        .Call("instance_number", {Calls::Small(1)})
        .Call("place_meeting", {Calls::Real(33), Calls::Real(64), Calls::Small(2)})
        .Call("string_copy", {Calls::Text("hello"), Calls::Small(2), Calls::Small(3)})
        .Call("ds_list_create", {})
        .Call("script_execute", {Calls::Small(0), Calls::Real(4)})
        .Call("random_range", {Calls::Real(1), Calls::Real(5)});
    Seed("builtins", "ordinary-calls", plain.bytes);
    // Float to int conversions of extreme numbers, against every instance
    // (-3) and against an object, with the calling instance inside a solid
    // one.
    Calls extreme;
    const Calls::Arg all = Calls::Real(-3), wall = Calls::Small(2), yes = Calls::Small(1), no = Calls::Small(0);
    for (uint8_t special : {kNaN, kInf, kMinusInf, kBig, kMinusBig}) {
        const Calls::Arg e = Calls::Special(special);
        extreme.Call("move_outside_solid", {e, e})
            .Call("move_outside_all", {e, Calls::Small(10)})
            .Call("move_outside_all", {Calls::Small(90), e})
            .Call("move_outside_solid", {Calls::Small(0), e})
            .Call("position_meeting", {e, e, all})
            .Call("position_meeting", {e, Calls::Small(64), wall})
            .Call("position_empty", {e, e})
            .Call("collision_circle", {e, e, e, all, yes, no})
            .Call("collision_circle", {Calls::Small(32), Calls::Small(64), e, all, yes, no})
            .Call("collision_ellipse", {e, e, e, e, all, yes, no})
            .Call("collision_ellipse", {Calls::Small(0), Calls::Small(0), e, e, wall, yes, no})
            .Call("make_colour_hsv", {e, e, e});
    }
    Seed("builtins", "fault-extreme-numbers", extreme.bytes);
    // Deleting objects that have instances, or whose event runs, once freed
    // what the room's end still walked.
    Calls deleting;
    for (uint8_t object = 0; object < 4; ++object)
        deleting.Call("object_delete", {Calls::Small(object)});
    deleting.Call("object_add", {}).Call("object_delete", {Calls::Small(3)});
    Seed("builtins", "fault-object-delete", deleting.bytes);
    // A negative vertex buffer size asked for 4 GB; then a fatal error with
    // every instance deactivated, waiting on the pending lists.
    Calls vertex;
    vertex.Call("instance_deactivate_all", {Calls::Small(1)})
        .Call("vertex_create_buffer_ext", {Calls::Real(-1)})
        .Call("vertex_delete_buffer", {Calls::Small(99)});
    Seed("builtins", "fault-vertex-size-and-pending-exit", vertex.bytes);
    Calls buffers;
    buffers.Call("buffer_create", {Calls::Small(0), Calls::Small(1), Calls::Small(1)})
        .Call("buffer_seek", {Calls::Small(0), Calls::Small(0), Calls::Small(3)})
        .Call("buffer_write", {Calls::Small(0), Calls::Small(13), Calls::Text("")})
        .Call("buffer_create", {Calls::Small(12), Calls::Small(2), Calls::Small(4)})
        .Call("buffer_fill", {Calls::Small(1), Calls::Small(0), Calls::Small(1), Calls::Small(7), Calls::Special(9)});
    Seed("builtins", "fault-buffers", buffers.bytes);
    // Sizes and counts a script gives that once ran for minutes or past
    // the int range: a two-gigabyte array, a particle group a million
    // pixels wide, a billion physics steps a second, audio ids at the
    // int range's ends, a json_decode of one byte and an INI key that
    // wrote a section of its own.
    Calls sizes;
    const Calls::Arg zero = Calls::Small(0), one = Calls::Small(1);
    sizes.Call("array_create", {Calls::Real(2147483647), zero})
        .Call("physics_world_create", {Calls::Real(0.1)})
        .Call("physics_particle_group_begin", {zero, zero, Calls::Real(100), Calls::Real(100), zero, zero, zero, zero,
                                               Calls::Real(255), one, one, zero})
        .Call("physics_particle_group_circle", {Calls::Real(1e6)})
        .Call("physics_particle_group_end", {})
        .Call("physics_world_update_speed", {Calls::Real(1e9)})
        .Call("audio_free_play_queue", {Calls::Special(10)})
        .Call("audio_free_buffer_sound", {Calls::Special(10)})
        .Call("audio_queue_sound", {Calls::Special(10), zero, zero, zero})
        .Call("json_decode", {Calls::Text("[")})
        .Call("ini_open_from_string", {Calls::Text("")})
        .Call("ini_write_string", {Calls::Text("player"), Calls::Text("[admin]"), Calls::Text("x")})
        .Call("ini_close", {});
    Seed("builtins", "fault-script-sizes", sizes.bytes);
}

// ---------------------------------------------------------------------------
// Saved games: changes to the game's own save (FuzzSavedGame.cpp).

void SavedGameSeeds()
{
    Seed("saved_game", "as-saved", Bytes{0});
    Bytes patched = {0};
    for (uint32_t offset : {0u, 4u, 9u, 17u, 40u, 100u}) {
        const auto* raw = reinterpret_cast<const uint8_t*>(&offset);
        patched.insert(patched.end(), raw, raw + 4);
        patched.push_back(0x80);
    }
    Seed("saved_game", "patched", patched);
    for (uint32_t length : {0u, 3u, 50u, 1000u}) {
        Bytes cut = {1};
        const auto* raw = reinterpret_cast<const uint8_t*>(&length);
        cut.insert(cut.end(), raw, raw + 4);
        Seed("saved_game", "cut-" + std::to_string(length), cut);
    }
    Seed("saved_game", "not-a-save", Bytes{2, 'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e'});
}

// The tests' tiny skeleton with an animation of every timeline kind and
// curve, alone (read with the tiny atlas) and after its atlas and a NUL.
void SkeletonSeeds()
{
    const std::string json = TinySkeletonJson(R"({
      "all": {
        "bones": {
          "arm": { "rotate": [{"time": 0, "angle": 0, "curve": "stepped"}, {"time": 0.5, "angle": 30, "curve": [0.25, 0, 0.75, 1]}, {"time": 1, "angle": 0}],
                   "scale": [{"time": 0, "x": 1, "y": 1}, {"time": 1, "x": 2, "y": 0.5}] },
          "hand": { "translate": [{"time": 0, "x": 0, "y": 0, "curve": 0.1, "c2": 0.2, "c3": 0.3, "c4": 1}, {"time": 1, "x": 5, "y": -4}],
                    "shear": [{"time": 0.5, "x": 10, "y": 0}] }
        },
        "slots": {
          "body": { "attachment": [{"time": 0.2, "name": "body2"}, {"time": 0.6, "name": null}] },
          "arm": { "twoColor": [{"time": 0, "light": "ffffffff", "dark": "000000"}, {"time": 1, "light": "ff0000ff", "dark": "00ff00"}] },
          "hitbox": { "color": [{"time": 0, "color": "ffffff00"}] }
        },
        "drawOrder": [{"time": 0.3, "offsets": [{"slot": "body", "offset": 2}]}, {"time": 0.8}],
        "events": [{"time": 0, "name": "silent"}, {"time": 0.5, "name": "step", "int": 2, "string": "s"}]
      },
      "still": {}
    })");
    Seed("skeleton", "tiny", json);
    Seed("skeleton", "tiny-with-atlas", std::string(kTinyAtlas) + std::string(1, '\0') + json);
    // Constraints of every kind and mode, a linked mesh, path and point
    // attachments, and the timelines that key them (read with the tiny atlas).
    Seed("skeleton", "constraints", R"({
  "bones": [ { "name": "root" }, { "name": "a", "parent": "root", "length": 10, "scaleX": 0.5 },
             { "name": "b", "parent": "a", "x": 10, "length": 8, "transform": "noScale" },
             { "name": "c", "parent": "root", "length": 6, "transform": "noRotationOrReflection" },
             { "name": "t", "parent": "root", "x": 12, "y": 7, "rotation": 20, "shearY": 5 } ],
  "slots": [ { "name": "rail", "bone": "root", "attachment": "rail" }, { "name": "m", "bone": "a", "attachment": "m" },
             { "name": "p", "bone": "b", "attachment": "p" } ],
  "ik": [ { "name": "two", "bones": [ "a", "b" ], "target": "t", "softness": 3, "stretch": true, "bendPositive": false },
          { "name": "one", "order": 3, "bones": [ "c" ], "target": "t", "compress": true, "uniform": true } ],
  "transform": [ { "name": "w", "order": 1, "bones": [ "c" ], "target": "a", "rotation": 10, "x": 2, "scaleX": 0.5, "shearY": 3, "relative": true },
                 { "name": "l", "order": 2, "bones": [ "b" ], "target": "t", "local": true, "translateMix": 0.5 } ],
  "path": [ { "name": "ride", "order": 4, "bones": [ "a", "b" ], "target": "rail", "rotateMode": "chainScale", "spacingMode": "percent", "spacing": 0.2 } ],
  "skins": [ { "name": "default", "attachments": {
    "rail": { "rail": { "type": "path", "closed": true, "constantSpeed": false, "vertexCount": 6,
                        "vertices": [ 1, 0,-5,-5,1,  1, 0,0,0,1,  1, 1,5,5,1,  1, 1,10,10,1,  1, 0,15,5,1,  1, 0,20,0,1 ], "lengths": [ 12, 30 ] } },
    "m": { "m": { "type": "mesh", "path": "body", "uvs": [ 0,0, 1,0, 0,1 ], "triangles": [ 0,1,2 ], "hull": 3, "vertices": [ 0,0, 10,0, 0,10 ] },
           "l": { "type": "linkedmesh", "parent": "m", "path": "arm" } },
    "p": { "p": { "type": "point", "x": 3, "rotation": 30 } }
  } } ],
  "animations": { "all": {
    "ik": { "two": [ { "time": 0, "mix": 0, "softness": 1 }, { "time": 1, "bendPositive": false, "stretch": true } ] },
    "transform": { "w": [ { "time": 0, "rotateMix": 0.5 }, { "time": 0.5, "shearMix": 0 } ] },
    "path": { "ride": { "position": [ { "time": 0 }, { "time": 1, "position": 1 } ], "spacing": [ { "time": 0.5, "spacing": 0.1 } ],
                        "mix": [ { "time": 0, "rotateMix": 0 } ] } },
    "deform": { "default": { "m": { "m": [ { "time": 0 }, { "time": 1, "offset": 2, "vertices": [ 3, 4 ] } ] },
                             "rail": { "rail": [ { "time": 0.5, "vertices": [ 1, 1, 2, 2 ] } ] } } }
  } }
})");
}

// ---------------------------------------------------------------------------
// The object runtime's texts (FuzzObjectText.cpp): a radix and flag byte,
// then a text, a zero byte and a subject.

std::string ObjectText(uint8_t head, const std::string& text, const std::string& subject = "")
{
    std::string input(1, static_cast<char>(head));
    input += text;
    if (!subject.empty()) {
        input.push_back('\0');
        input += subject;
    }
    return input;
}

std::string DoubleBytes(double d)
{
    return std::string(reinterpret_cast<const char*>(&d), sizeof d);
}

void ObjectTextSeeds()
{
    Seed("object_text", "json", ObjectText(16, R"({"a":[1,2.5,{"b":null}],"c":"d\u00e9\n","e":true,"f":-0.1e-7})"));
    Seed("object_text", "regexp-groups", ObjectText(3, "(a+)(b)?|x", "AABxab aab"));
    Seed("object_text", "regexp-classes", ObjectText(6, "^\\s*[\\w.-]+@(\\w+)\\.\\w{2,}$", "me@example.org\n you@x.y"));
    Seed("object_text", "number-text", ObjectText(2, DoubleBytes(123.456) + " 0x1F 1e21"));
    // A radix past the int range was cast to int unchecked.
    Seed("object_text", "fault-radix-beyond-int", ObjectText(0xFF, DoubleBytes(4294967295.0)));
    // lastIndexOf of the empty text handed a null block to a comparison.
    Seed("object_text", "fault-last-index-of-empty", ObjectText(0, "", "abc"));
}

// ---------------------------------------------------------------------------
// Text formats (FuzzTextFormats.cpp): JSON, secure map payloads (Base64 of a
// map's JSON text) and INI texts, with script-written INI fields between
// unit separators.

void TextFormatSeeds()
{
    Seed("text_formats", "json-object", R"({ "a": [ 1, 2, { "b": "c" } ], "d": 2.5, "e": 12345678901, "f": null })");
    Seed("text_formats", "json-bare", "\xEF\xBB\xBF [1, \"two\", true]");
    Seed("text_formats", "secure-payload", "eyAiayI6IDEsICJsaXN0IjogWyAxLCAidHdvIiBdIH0=");
    Seed("text_formats", "ini", "[s]\r\nk=\"v\"\r\nn=2\r\n; comment\r\n[t]\r\nx='a\"b'\r\n");
    Seed("text_formats", "ini-fields",
         "player\x1F"
         "name\x1F"
         "Ada\x1F"
         "player\x1F"
         "score\x1F"
         "10");
    // json_decode compared three bytes of a shorter text.
    Seed("text_formats", "fault-json-short", "[");
    // A key "[admin]" wrote a line that read back as a section of its own;
    // keys with blanks or comment marks at their ends read back as others.
    Seed("text_formats", "fault-ini-key-injection",
         "player\x1F[admin]\x1Fx\x1Fplayer\x1F"
         "a]b\x1Fy");
    Seed("text_formats", "fault-ini-key-ends", "s\x1F k\x1Fx\x1Fs\x1Fk;\x1Fy\x1Fs\x1F#k\x1Fz");
}

// ---------------------------------------------------------------------------
// Sounds (FuzzSounds.cpp): WAVE and Ogg data, and audio group files of them.

Bytes ReadBytes(const fs::path& path)
{
    const std::string text = ReadText(path);
    return Bytes(text.begin(), text.end());
}

// "FORM", its length, "AUDO", its length, the entry count, the entries'
// offsets in the file, then each entry's size and bytes (padded to 4).
Bytes GroupFile(const std::vector<Bytes>& entries)
{
    Bytes out = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'U', 'D', 'O', 0, 0, 0, 0};
    PutLittle(&out, static_cast<uint32_t>(entries.size()), 4);
    uint32_t at = static_cast<uint32_t>(out.size() + 4 * entries.size());
    for (const Bytes& entry : entries) {
        PutLittle(&out, at, 4);
        at += 4 + ((static_cast<uint32_t>(entry.size()) + 3) & ~3u);
    }
    for (const Bytes& entry : entries) {
        PutLittle(&out, static_cast<uint32_t>(entry.size()), 4);
        out.insert(out.end(), entry.begin(), entry.end());
        while (out.size() % 4 != 0)
            out.push_back(0);
    }
    const auto put = [&out](size_t at, uint32_t v) { memcpy(out.data() + at, &v, 4); };
    put(4, static_cast<uint32_t>(out.size() - 8));
    put(12, static_cast<uint32_t>(out.size() - 16));
    return out;
}

void SoundSeeds()
{
    const Bytes wave = MakeWave({0, 1000, -1000, 32767, -32768, 7});
    const Bytes stereo = MakeWave({1, 2, 3, 4}, 2, 22050);
    const Bytes ogg = ReadBytes(fs::path(OGG_FIXTURES) / "short.ogg");
    if (ogg.empty()) {
        Fail("sounds", "no Ogg fixture short.ogg");
        return;
    }
    Seed("sounds", "wave", wave);
    Seed("sounds", "ogg", ogg);
    Seed("sounds", "group-file", GroupFile({wave, ogg, ogg, stereo}));
    // An Ogg whose last page claims a billion samples was given a block of
    // two gigabytes before a sample was decoded, alone and in a group file.
    const Bytes claimed = OggClaimingSamples(ogg, 1073741000);
    Seed("sounds", "fault-ogg-claimed-length", claimed);
    Seed("sounds", "fault-group-ogg-claimed-length", GroupFile({wave, claimed, claimed, wave}));
}

// ---------------------------------------------------------------------------
// Vector sprite records (FuzzVectorSprite.cpp): an origin (two ints), then
// the blob.

Bytes VectorSeed(int32_t xOrigin, int32_t yOrigin, const VectorBlob& builder)
{
    Bytes out;
    PutLittle(&out, static_cast<uint32_t>(xOrigin), 4);
    PutLittle(&out, static_cast<uint32_t>(yOrigin), 4);
    DescList<uint8_t> blob;
    builder.Write(&blob);
    out.insert(out.end(), blob.Data(), blob.Data() + blob.Count());
    return out;
}

void SetRealWord(Bytes* seed, size_t word, float value)
{
    // Word positions count from the blob, behind the origin's two words.
    memcpy(seed->data() + 8 + 4 * word, &value, 4);
}

// zlib data after its length, as a bitmap's alpha plane is carried.
Bytes AlphaBlock(const Bytes& packed)
{
    Bytes block;
    PutLittle(&block, static_cast<uint32_t>(packed.size()), 4);
    block.insert(block.end(), packed.begin(), packed.end());
    return block;
}

// A blob of a 4 x 4 bitmap of kind 2 (a grey JPEG, the alpha plane's
// block) filling the subshape, at the origin 16, 0.
Bytes AlphaBitmapSeed(const Bytes& block, VectorBlobSubshape filled)
{
    static const Bytes jpeg = MakeGreyJpeg(4, 4, 0x80);
    VectorBlob blob;
    const VectorBlobBitmap bitmap = {7,
                                     2,
                                     4,
                                     4,
                                     {jpeg.data(), block.data(), nullptr},
                                     {static_cast<uint32_t>(jpeg.size()), static_cast<uint32_t>(block.size()), 0}};
    blob.AddBitmap(bitmap);
    filled.bitmapId = 7;
    const VectorBlobPlacement shown = {blob.AddShape(10, &filled, 1), 1, 0, 0, 0};
    blob.AddFrame(&shown, 1, 0, 0, 20, 10);
    return VectorSeed(16, 0, blob);
}

void VectorSpriteSeeds()
{
    const float square[8] = {0, 0, 20, 0, 20, 10, 0, 10};
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    const uint16_t fringe[4] = {0, 1, 1, 2};
    const float offsets[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
    VectorBlob one;
    VectorBlobSubshape fill = {0xFF0000FFu, square, 4, triangles, 2, fringe, 2, offsets};
    one.AddShape(10, &fill, 1);
    const VectorBlobPlacement place = {0, 1, 0, 0, 0};
    one.AddFrame(&place, 1, 0, 0, 20, 10);
    const VectorBlobPlacement clipped[2] = {{0, 1, 2, 3, 4}, {0, 2, 0, -5, 5}};
    one.AddFrame(clipped, 2, -5, 0, 23, 15);
    Seed("vector_sprite", "two-frames", VectorSeed(5, 3, one));
    VectorBlob masked;
    masked.AddShape(1, &fill, 1);
    masked.AddFrame(&place, 1, 0, 0, 4, 2);
    const uint8_t pixels[8] = {1, 1, 0, 0, 0, 1, 1, 1};
    masked.AddMask(pixels, 4, 2);
    Seed("vector_sprite", "masked", VectorSeed(0, 0, masked));
    // Bounds of the int range's end became the sprite's box, and its
    // origin arithmetic overflowed; so did an origin far from the box.
    VectorBlob plain;
    const VectorBlobSubshape solid = {0xFF0000FFu, square, 4, triangles, 2};
    plain.AddShape(10, &solid, 1);
    plain.AddFrame(&place, 1, 0, 0, 20, 10);
    // Words 43 and 44 of this blob: the timeline's left and right.
    Bytes far = VectorSeed(0, 0, plain);
    SetRealWord(&far, 43, -4.294967296e10f);
    SetRealWord(&far, 44, -4.294967296e10f);
    Seed("vector_sprite", "fault-bounds-int-min", far);
    Seed("vector_sprite", "fault-origin-int-min", VectorSeed(INT32_MIN, INT32_MAX, plain));
    // A 4 x 4 bitmap of kind 2 filling the square; origin 16, the plane's
    // size for the inflate on its own. A plane of a gigabyte in a block of
    // a megabyte was inflated whole before it was found too long; the same
    // block alone goes to the inflate on its own.
    Bytes plane(16, 0xFF);
    uLongf packedSize = compressBound(plane.size());
    Bytes packed(packedSize);
    if (compress(packed.data(), &packedSize, plane.data(), plane.size()) != Z_OK)
        g_failed = true;
    packed.resize(packedSize);
    Seed("vector_sprite", "bitmap-alpha", AlphaBitmapSeed(AlphaBlock(packed), solid));
    const Bytes bomb = AlphaBlock(ZlibBomb(1024));
    Seed("vector_sprite", "fault-alpha-plane-bomb", AlphaBitmapSeed(bomb, solid));
    Bytes bare;
    PutLittle(&bare, 16, 4);
    PutLittle(&bare, 0, 4);
    bare.insert(bare.end(), bomb.begin(), bomb.end());
    Seed("vector_sprite", "alpha-block-bomb", bare);
}

// The MP3 fixture of the audio tests, whole and cut short.
void Mp3Seeds()
{
    const std::string tone = ReadText(g_source / "tests/audio/fixtures/tone440.mp3");
    Seed("mp3", "tone", tone);
    Seed("mp3", "tone-cut", tone.substr(0, tone.size() / 3));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: fuzz_seeds OUT SOURCE\n");
        return 2;
    }
    g_out = argv[1];
    g_source = argv[2];
    DataFileSeeds();
    ImageSeeds();
    BytecodeSeeds();
    DsSeeds();
    ValueSeeds();
    IniSeeds();
    PlaybackSeeds();
    GamepadSeeds();
    BufferSeeds();
    ZipSeeds();
    SaveNameSeeds();
    BuiltinSeeds();
    SavedGameSeeds();
    SkeletonSeeds();
    Mp3Seeds();
    ObjectTextSeeds();
    TextFormatSeeds();
    SoundSeeds();
    VectorSpriteSeeds();
    return g_failed ? 1 : 0;
}
