// The in-memory description of a game that the data-file writer turns into a
// FORM file: header values, options and constants, languages, code entries
// assembled from assembly text, the names that are built-in variables,
// scripts, global-initialisation code, objects with parents and events,
// rooms with their settings, backgrounds, views, instances and tiles, the
// room order, timelines and paths.
//
// Invariants:
// - Resources take their index in the order they are added; a resource added
//   with a null name is an empty slot (its record offset is written as 0).
// - Code entries take their code index in the order they are assembled,
//   across all code added; entry names are unique over the whole game.
// - Records refer to code entries, objects and rooms by name; the writer
//   resolves the names (a null name means none) and reports one it cannot.
// - Text fields point at texts that live until the file is written: literals,
//   or copies the description keeps (Desc_Text).
// - Records returned by Desc_Get... stay valid until the next addition of the
//   same kind of record.
// - Every block comes from the memory manager and is freed with the
//   description.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "asm/Assembler.h"
#include "vm/MemoryManager.h"

// A growable array of plain records on the memory manager.
template <typename T>
class DescList {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    DescList() = default;
    DescList(const DescList&) = delete;
    DescList& operator=(const DescList&) = delete;
    ~DescList() { MemFree(m_items); }

    // Appends the item; returns its index.
    int32_t Push(const T& item)
    {
        if (m_count == m_capacity) {
            int32_t capacity = m_capacity == 0 ? 8 : m_capacity * 2;
            void* block = MEM_REALLOC(m_items, sizeof(T) * static_cast<size_t>(capacity));
            if (block == nullptr)
                FatalOutOfMemory(sizeof(T) * static_cast<size_t>(capacity));
            m_items = static_cast<T*>(block);
            m_capacity = capacity;
        }
        m_items[m_count] = item;
        return m_count++;
    }
    int32_t Count() const { return m_count; }
    // Empties the list; its block stays for the next items.
    void Clear() { m_count = 0; }
    T* Data() { return m_items; }
    const T* Data() const { return m_items; }
    T& operator[](int32_t index) { return m_items[index]; }
    const T& operator[](int32_t index) const { return m_items[index]; }
    // The item at index; null outside the list.
    T* At(int32_t index) { return index >= 0 && index < m_count ? &m_items[index] : nullptr; }

private:
    T* m_items = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

// The header chunk's values. The writer writes format versions 15 and above
// (the code, variable and function chunks in their newer layout).
struct DescHeader {
    uint8_t debugOff = 0;  // the debug-off byte
    uint8_t formatVersion = 17;
    const char* name = "";  // the name the debug overlay shows
    const char* configName = "Default";
    const char* projectName = "";  // the game's own name (save folder, game_project_name)
    // The id counters' seeds. Instances and tiles without an id of their own
    // take the next value of their counter, which starts here and is raised
    // by every id given; the header gets the counters' final values.
    int32_t lastInstanceId = 100000;
    int32_t lastTileId = 10000000;
    int32_t gameId = 0;
    bool version2Runtime = false;  // the runtime-kind word is written as 2 (else 1)
    int32_t windowWidth = 640;
    int32_t windowHeight = 480;
    uint32_t infoFlags = 0;
    uint64_t gameOptionFlags = 0;
    int32_t steamAppId = 0;
    float framesPerSecond = 60.0f;  // written with the version-2 runtime only
};

// Option flag bits of the options chunk.
constexpr uint64_t DESC_OPTION_FULLSCREEN = 1ull << 0;
constexpr uint64_t DESC_OPTION_NEW_AUDIO = 1ull << 2;
constexpr uint64_t DESC_OPTION_SHOW_CURSOR = 1ull << 4;
constexpr uint64_t DESC_OPTION_CHANGE_DISPLAY_MODE = 1ull << 7;
constexpr uint64_t DESC_OPTION_ALT_ENTER_FULLSCREEN = 1ull << 9;
constexpr uint64_t DESC_OPTION_FREEZE_WHEN_INACTIVE = 1ull << 15;
constexpr uint64_t DESC_OPTION_ABORT_ON_ERROR = 1ull << 21;
constexpr uint64_t DESC_OPTION_COLLISION_TREE = 1ull << 26;
constexpr uint64_t DESC_OPTION_COLLISION_COMPATIBILITY = 1ull << 27;

// The options chunk; the defaults are the runtime's own defaults, so that a
// chunk written from them changes nothing.
struct DescOptions {
    uint64_t flags = DESC_OPTION_SHOW_CURSOR | DESC_OPTION_ALT_ENTER_FULLSCREEN;
    uint32_t windowColour = 0xFFFFFF;
    int32_t displayDepthCode = 0;
    int32_t displayResolutionCode = 0;
    int32_t displayFrequencyCode = 0;
};

struct DescConstant {
    const char* name;
    const char* value;
};

// An entry of the language chunk: its name, second text and one text per
// language (texts[firstText .. firstText + textCount - 1]).
struct DescTranslation {
    const char* name;
    const char* second;
    int32_t firstText;
    int32_t textCount;
    int32_t line;
};

struct DescScript {
    const char* name;  // null: an empty slot
    const char* code;  // code entry name, null: code index -1
    int32_t line;      // source line of a description file, 0 otherwise
};

struct DescGlobalInit {
    const char* code;
    int32_t line;
};

struct DescPoint2 {
    float x, y;
};

struct DescObject {
    const char* name = nullptr;  // null: an empty slot
    int32_t sprite = -1;
    bool visible = true;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    const char* parent = nullptr;  // object name; null: no parent
    int32_t mask = -1;
    bool physics = false;
    bool sensor = false;
    int32_t shape = 0;
    float density = 0.0f;
    float restitution = 0.0f;
    int32_t group = 0;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float friction = 0.2f;
    bool awake = true;
    bool kinematic = false;
    int32_t line = 0;
};

// Event types.
constexpr int32_t DESC_EVENT_CREATE = 0, DESC_EVENT_DESTROY = 1, DESC_EVENT_ALARM = 2, DESC_EVENT_STEP = 3,
                  DESC_EVENT_COLLISION = 4, DESC_EVENT_KEYBOARD = 5, DESC_EVENT_MOUSE = 6, DESC_EVENT_OTHER = 7,
                  DESC_EVENT_DRAW = 8, DESC_EVENT_KEYPRESS = 9, DESC_EVENT_KEYRELEASE = 10, DESC_EVENT_TRIGGER = 11,
                  DESC_EVENT_CLEANUP = 12, DESC_EVENT_GESTURE = 13, DESC_EVENT_PRECREATE = 14;
// Event types are 0 .. DESC_EVENT_TYPE_LIMIT - 1.
constexpr int32_t DESC_EVENT_TYPE_LIMIT = 64;

struct DescEvent {
    int32_t object;
    int32_t type;
    int32_t subtype;
    // A collision event may name its other object instead of a subtype.
    const char* collisionObject;
    const char* code;
    int32_t line;
};

struct DescRoomBackground {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    int32_t x = 0, y = 0;
    bool tileX = true, tileY = true;
    int32_t speedX = 0, speedY = 0;
    bool stretch = false;
};

struct DescRoomView {
    bool visible = false;
    int32_t viewX = 0, viewY = 0, viewWidth = 640, viewHeight = 480;
    int32_t portX = 0, portY = 0, portWidth = 640, portHeight = 480;
    int32_t borderX = 32, borderY = 32;
    int32_t speedX = -1, speedY = -1;
    int32_t follow = -1;               // object index, used when followName is null
    const char* followName = nullptr;  // object name
};

constexpr int32_t DESC_ROOM_SLOTS = 8;

struct DescRoom {
    const char* name = nullptr;  // null: an empty slot
    const char* caption = "";
    int32_t width = 640, height = 480;
    int32_t speed = 30;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    const char* creationCode = nullptr;
    bool viewsEnabled = false;
    bool clearWithWindowColour = false;
    bool clearDisplayBuffer = true;
    bool physics = false;
    float gravityX = 0.0f, gravityY = 0.0f;
    float pixelsToMetres = 0.0f;
    DescRoomBackground backgrounds[DESC_ROOM_SLOTS];
    DescRoomView views[DESC_ROOM_SLOTS];
    int32_t line = 0;
};

struct DescInstance {
    int32_t room = 0;
    int32_t x = 0, y = 0;
    const char* object = nullptr;
    int32_t id = 0;  // 0: the next value of the instance id counter
    const char* creationCode = nullptr;
    float scaleX = 1.0f, scaleY = 1.0f;
    float imageSpeed = 1.0f;
    int32_t imageIndex = 0;
    uint32_t colour = 0xFFFFFFFF;  // low 24 bits blend, top 8 bits alpha
    float angle = 0.0f;
    const char* preCreationCode = nullptr;
    const char* layer = nullptr;  // the instances layer that lists it (by name)
    int32_t line = 0;
};

struct DescTile {
    int32_t room = 0;
    int32_t x = 0, y = 0;
    int32_t background = -1;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t depth = 0;
    int32_t id = 0;  // 0: the next value of the tile id counter
    float scaleX = 1.0f, scaleY = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
    // The assets layer that lists it (by name); null: the room's own tiles.
    const char* layer = nullptr;
};

// Layer types of a version-2 room.
constexpr int32_t DESC_LAYER_BACKGROUND = 1, DESC_LAYER_INSTANCES = 2, DESC_LAYER_ASSETS = 3, DESC_LAYER_TILES = 4;

// A layer of a room; a room with layers is written as a version-2 room
// record. Instances and tiles name their layer; sprites and tilemap cells
// are listed with it.
struct DescLayer {
    int32_t room = 0;
    const char* name = nullptr;
    int32_t id = -1;  // -1: the next id above every id the description gives
    int32_t type = DESC_LAYER_INSTANCES;
    int32_t depth = 0;
    float x = 0.0f, y = 0.0f, hspeed = 0.0f, vspeed = 0.0f;
    bool visible = true;
    // Background layers.
    bool backgroundVisible = true;
    bool foreground = false;
    int32_t sprite = -1;
    bool htiled = false, vtiled = false, stretch = false;
    uint32_t colour = 0xFFFFFFFF;
    float imageIndex = 0.0f, imageSpeed = 1.0f;
    int32_t speedType = 0;
    // Tiles layers: width x height cells from layerCells[firstCell].
    int32_t tileset = -1;
    int32_t width = 0, height = 0;
    int32_t firstCell = 0;
    int32_t line = 0;
};

// A sprite of an assets layer.
struct DescLayerSprite {
    int32_t layer = 0;  // index in the description's layers
    const char* name = nullptr;
    int32_t sprite = -1;
    int32_t x = 0, y = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
    float imageSpeed = 1.0f;
    int32_t speedType = 0;
    float imageIndex = 0.0f;
    float angle = 0.0f;
};

struct DescTimeline {
    const char* name;  // null: an empty slot
};

struct DescMoment {
    int32_t timeline;
    int32_t time;
    const char* code;
    int32_t line;
};

struct DescPath {
    const char* name = nullptr;  // null: an empty slot
    int32_t kind = 0;            // 1 smooth, else straight
    bool closed = false;
    int32_t precision = 4;
};

struct DescPathPoint {
    int32_t path;
    float x, y, speed;
};

// A sprite of the SPRT chunk (SpriteChunk.h). Its frames and masks are
// listed after it with their sprite's index.
struct DescSprite {
    const char* name = nullptr;  // null: an empty slot
    int32_t width = 1, height = 1;
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    bool transparent = true, smooth = false, preload = true;
    int32_t bboxMode = 0;   // 0 automatic, 1 full image, 2 manual
    int32_t collision = 0;  // 1 precise, 2 rotated box
    int32_t xOrigin = 0, yOrigin = 0;
    // The extended layout (version-2 games): frame count -1, kind, speed.
    bool extended = false;
    float speed = 30.0f;
    int32_t speedType = 0;
    // A vector sprite (kind 1, extended layout): its blob (VectorBlob.h),
    // which stands in place of frames and masks.
    const uint8_t* vectorBlob = nullptr;
    int32_t vectorBlobSize = 0;
    // A skeleton sprite (kind 2, extended layout): its skeleton block, texts
    // already scrambled (SkeletonSpriteText.cpp), in place of frames and
    // masks.
    const uint8_t* skeletonBlock = nullptr;
    int32_t skeletonBlockSize = 0;
    int32_t line = 0;
};

// A frame of a sprite: a page entry index, or -1 for none.
struct DescSpriteFrame {
    int32_t sprite;
    int32_t pageEntry;
};

// A mask of a sprite: byteCount bytes (1 solid) from spriteMaskBytes.
struct DescSpriteMask {
    int32_t sprite;
    int32_t firstByte;
    int32_t byteCount;
};

// A texture page of the TXTR chunk: an encoded image (PNG) the description
// keeps.
struct DescTexture {
    const uint8_t* bytes;
    int32_t size;
};

// An entry of the TPAG chunk: where an image lies on a texture page.
struct DescPageEntry {
    int16_t x, y, width, height;
    int16_t xOffset, yOffset, cropWidth, cropHeight;
    int16_t originalWidth, originalHeight;
    int16_t texture;  // index in the description's textures
};

// A glyph of a font record: the runtime's seven 16-bit fields.
struct DescGlyph {
    uint16_t character;
    int16_t x, y, width, height, advance, offset;
};

// A font: its glyph sheet is one texture page (pageEntry); its glyphs are
// glyphCount records from firstGlyph of the description's glyphs.
struct DescFont {
    const char* name;
    const char* fontName;
    float size;
    bool bold, italic;
    int32_t first, last;
    int32_t charset;
    int32_t antialias;  // 0 none; the record stores it plus 1
    float scaleX, scaleY;
    int32_t yOffset;
    int32_t pageEntry;  // -1: none
    int32_t firstGlyph, glyphCount;
    int32_t line;
};

// A background (and tileset): its image is one texture page.
struct DescBackground {
    const char* name;
    bool transparent, smooth, preload;
    int32_t pageEntry;  // -1: none
    // A tileset (written when tileCount > 0 in a version-2 game).
    int32_t tileWidth, tileHeight, borderX, borderY, columns, framesPerTile, tileCount;
    int64_t frameTime;
    int32_t line;
};

// A sound of the audio engine (SOND) and its encoded data, an entry of the
// AUDO chunk (a copy of a WAVE file the description keeps).
struct DescSound {
    const char* name;
    const char* fileName;
    int32_t kind;
    float volume;
    int32_t group;
    const uint8_t* data;
    int32_t size;
    int32_t line;
};

// An image of the EMBI chunk: the name the runtime finds it by and its page
// entry (-1: none).
struct DescEmbeddedImage {
    const char* name;
    int32_t pageEntry;
};

// The id lists of a texture group, in the order of its record.
enum {
    DESC_GROUP_TEXTURES,
    DESC_GROUP_SPRITES,
    DESC_GROUP_SKELETONS,
    DESC_GROUP_FONTS,
    DESC_GROUP_TILESETS,
    DESC_GROUP_LISTS
};
// A group of the TGIN chunk: each list is count[i] ids from
// textureGroupIds[first[i]] (texture ids are texture page indices).
struct DescTextureGroup {
    const char* name;
    int32_t first[DESC_GROUP_LISTS];
    int32_t count[DESC_GROUP_LISTS];
};

// A game shader of the SHDR chunk (ShaderChunk.h): its GLSL pair and the
// reflection of each stage's compiled blob, as ranges of the description's
// shader lists. Without blobs the shader has an error text for one stage.
enum { DESC_SHADER_BUFFERS, DESC_SHADER_UNIFORMS, DESC_SHADER_SAMPLERS, DESC_SHADER_INPUTS, DESC_SHADER_TABLES };
struct DescShaderBuffer {
    const char* name;
    int32_t reg, size;
};
struct DescShaderUniform {
    const char* name;
    int32_t buffer, offset, size, kind, columns, rows, elements;
};
struct DescShaderSampler {
    const char* name;
    int32_t reg;
};
struct DescShaderInput {
    const char* semantic;
    int32_t index;
};
struct DescShader {
    const char* name;
    int32_t type;
    const char* source[2];  // GLSL vertex and pixel, or null
    bool blobs;
    const char* errorText;  // without blobs
    int32_t errorStage;
    int32_t first[2][DESC_SHADER_TABLES];
    int32_t count[2][DESC_SHADER_TABLES];
    int32_t firstAttribute, attributeCount;
};

// Extension packages of the EXTN chunk (ExtensionChunk.h): each file names
// its package and each function its file, by index.
struct DescExtensionPackage {
    const char* name;
};
struct DescExtensionFile {
    int32_t package;
    const char* fileName;
    const char* initName;
    const char* finalName;
};
struct DescExtensionFunction {
    int32_t file;
    const char* name;
    const char* externalName;
    int32_t id;
    int32_t kind;
    int32_t returnKind;
    int32_t argCount;
    int32_t argKinds[17];
};

// Chunks of the file, in the order the writer writes them. TPAG stands
// before the chunks whose records name its entries; TXTR after TPAG; TGIN
// after the sprites its groups name. SOND follows OPTN, whose new-audio
// option decides how the runtime reads it, and, like every chunk that
// names texts, comes before STRG; AGRP follows SOND; AUDO comes last.
enum DescChunk : int32_t {
    DESC_CHUNK_GEN8,
    DESC_CHUNK_OPTN,
    DESC_CHUNK_LANG,
    DESC_CHUNK_EXTN,
    DESC_CHUNK_SOND,
    DESC_CHUNK_AGRP,
    DESC_CHUNK_TPAG,
    DESC_CHUNK_SPRT,
    DESC_CHUNK_BGND,
    DESC_CHUNK_PATH,
    DESC_CHUNK_SCPT,
    DESC_CHUNK_GLOB,
    DESC_CHUNK_FONT,
    DESC_CHUNK_TMLN,
    DESC_CHUNK_OBJT,
    DESC_CHUNK_ROOM,
    DESC_CHUNK_EMBI,
    DESC_CHUNK_TGIN,
    DESC_CHUNK_SHDR,
    DESC_CHUNK_CODE,
    DESC_CHUNK_VARI,
    DESC_CHUNK_FUNC,
    DESC_CHUNK_STRG,
    DESC_CHUNK_TXTR,
    DESC_CHUNK_AUDO,
    DESC_CHUNK_COUNT
};
// The chunk's four-character tag.
const char* Desc_ChunkTag(DescChunk chunk);

// A chunk written as given, for tags the writer does not make (or copies
// that stand beside them); placed just before the first chunk with tag
// `before` that the writer writes, or at the end of the file.
struct DescRawChunk {
    char tag[4];
    char before[4];
    bool atEnd;
    const uint8_t* bytes;
    int32_t length;
};

// The first error of an assembly, a description or a write: "line 7: ..."
// when it has a line in a description file (line 0 otherwise).
struct DescError {
    int32_t line = 0;
    char text[256] = {};
};

// Formats the error ("line N: " first when line > 0); returns false.
bool Desc_Fail(DescError* error, int32_t line, const char* format, ...) __attribute__((format(printf, 3, 4)));

struct GameDescription {
    GameDescription() = default;
    GameDescription(const GameDescription&) = delete;
    GameDescription& operator=(const GameDescription&) = delete;
    ~GameDescription();

    DescHeader header;
    DescOptions options;
    DescList<DescConstant> constants;
    DescList<const char*> languages;
    DescList<DescTranslation> translations;
    DescList<const char*> translationTexts;
    DescList<AsmProgram*> programs;
    DescList<const char*> builtinVariables;
    DescList<DescScript> scripts;
    DescList<DescGlobalInit> globalInit;
    DescList<DescObject> objects;
    DescList<DescPoint2> objectPoints;  // shape points, with their object in objectPointOwners
    DescList<int32_t> objectPointOwners;
    DescList<DescEvent> events;
    DescList<DescRoom> rooms;
    DescList<DescInstance> instances;
    DescList<DescTile> tiles;
    DescList<DescLayer> layers;
    DescList<DescLayerSprite> layerSprites;
    DescList<uint32_t> layerCells;
    DescList<int32_t> roomOrder;  // room indices; empty: every room in index order
    DescList<DescTimeline> timelines;
    DescList<DescMoment> moments;
    DescList<DescPath> paths;
    DescList<DescPathPoint> pathPoints;
    DescList<DescRawChunk> rawChunks;
    // Texture pages, their entries, backgrounds and fonts (AssetChunks.h);
    // their chunks are written only when the description has some.
    DescList<DescTexture> textures;
    DescList<DescPageEntry> pageEntries;
    DescList<DescBackground> backgrounds;
    DescList<DescFont> fonts;
    DescList<DescGlyph> glyphs;
    // Embedded images and texture groups (TextureGroupChunks.h).
    DescList<DescEmbeddedImage> embeddedImages;
    DescList<DescTextureGroup> textureGroups;
    DescList<int32_t> textureGroupIds;
    // Game shaders and their reflection tables (ShaderChunk.h).
    DescList<DescShader> shaders;
    DescList<DescShaderBuffer> shaderBuffers;
    DescList<DescShaderUniform> shaderUniforms;
    DescList<DescShaderSampler> shaderSamplers;
    DescList<DescShaderInput> shaderInputs;
    DescList<const char*> shaderAttributes;
    // The audio engine's sounds (SoundChunks.h).
    DescList<DescSound> sounds;
    // Extension packages (ExtensionChunk.h).
    DescList<DescExtensionPackage> extensionPackages;
    DescList<DescExtensionFile> extensionFiles;
    DescList<DescExtensionFunction> extensionFunctions;
    // The audio groups' names (AGRP), group 0 first; empty: no AGRP chunk
    // and every sound in the data file.
    DescList<const char*> audioGroups;
    // Sprites, their frames and their masks (SpriteChunk.h).
    DescList<DescSprite> sprites;
    DescList<DescSpriteFrame> spriteFrames;
    DescList<DescSpriteMask> spriteMasks;
    DescList<uint8_t> spriteMaskBytes;
    // The folder relative file names of the description are read from
    // (null: the working directory); Desc_ParseFile sets it.
    const char* sourceFolder = nullptr;
    bool omit[DESC_CHUNK_COUNT] = {};  // chunks left out of the file

    DescList<char*> ownedTexts;
    DescList<uint8_t*> ownedBlocks;
};

// A copy of the text that the description keeps (null for null).
const char* Desc_Text(GameDescription* game, const char* text);
const char* Desc_TextN(GameDescription* game, const char* text, size_t length);

// Assembles the source and adds its entries as code entries (their indices
// follow the entries added before). False with the assembler's error, or for
// an entry name that an earlier source already has; the description is then
// unchanged.
bool Desc_AddCode(GameDescription* game, const char* source, DescError* error);
// The code index of the named entry, or -1.
int32_t Desc_FindCode(const GameDescription* game, const char* name);
// The number of code entries added so far.
int32_t Desc_CodeCount(const GameDescription* game);

// Names that the variable chunk leaves to the loader to resolve by name (the
// runtime's built-in variables).
void Desc_AddBuiltinVariable(GameDescription* game, const char* name);

void Desc_AddConstant(GameDescription* game, const char* name, const char* value);
// Adds a language; returns its index.
int32_t Desc_AddLanguage(GameDescription* game, const char* name);
// Adds an entry of the language chunk with its texts (one per language).
void Desc_AddTranslation(GameDescription* game, const char* name, const char* second, const char* const* texts,
                         int32_t textCount);

int32_t Desc_AddScript(GameDescription* game, const char* name, const char* code);
void Desc_AddGlobalInit(GameDescription* game, const char* code);

// Adds an object (null name: an empty slot); returns its index.
int32_t Desc_AddObject(GameDescription* game, const char* name);
DescObject* Desc_GetObject(GameDescription* game, int32_t index);
void Desc_AddObjectPoint(GameDescription* game, int32_t object, float x, float y);
// Adds an event of the object running the named code entry.
void Desc_AddEvent(GameDescription* game, int32_t object, int32_t type, int32_t subtype, const char* code);

int32_t Desc_AddRoom(GameDescription* game, const char* name);
DescRoom* Desc_GetRoom(GameDescription* game, int32_t index);
// Adds an instance of the named object to the room; returns its index in the
// description's instance list.
int32_t Desc_AddInstance(GameDescription* game, int32_t room, int32_t x, int32_t y, const char* object);
DescInstance* Desc_GetInstance(GameDescription* game, int32_t index);
int32_t Desc_AddTile(GameDescription* game, int32_t room);
DescTile* Desc_GetTile(GameDescription* game, int32_t index);
void Desc_AddRoomOrder(GameDescription* game, int32_t room);
// Adds a layer to the room; returns its index in the description's layers.
int32_t Desc_AddLayer(GameDescription* game, int32_t room, const char* name);
DescLayer* Desc_GetLayer(GameDescription* game, int32_t index);
// Adds a sprite to an assets layer; returns its index.
int32_t Desc_AddLayerSprite(GameDescription* game, int32_t layer);
DescLayerSprite* Desc_GetLayerSprite(GameDescription* game, int32_t index);
// Gives a tiles layer its cells (copied), width x height in row order.
void Desc_SetLayerCells(GameDescription* game, int32_t layer, int32_t width, int32_t height, const uint32_t* cells);

int32_t Desc_AddTimeline(GameDescription* game, const char* name);
void Desc_AddMoment(GameDescription* game, int32_t timeline, int32_t time, const char* code);

int32_t Desc_AddPath(GameDescription* game, const char* name);
DescPath* Desc_GetPath(GameDescription* game, int32_t index);
void Desc_AddPathPoint(GameDescription* game, int32_t path, float x, float y, float speed);

// Adds a chunk written as given (the bytes are copied); before: the tag of a
// chunk it goes in front of, or null for the end of the file. Tags are their
// first four characters (a shorter one is filled with blanks).
void Desc_AddRawChunk(GameDescription* game, const char* tag, const void* bytes, int32_t length, const char* before);
