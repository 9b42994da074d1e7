// The audio engine's chunks of a description (see SoundChunks.h).
#include "datafile/SoundChunks.h"

#include <cstring>

namespace {

// Lists of {count, count offsets}: the offsets are patched once the records
// are written.
int32_t BeginList(IAssetChunkOut* out, int32_t count)
{
    out->U32(static_cast<uint32_t>(count));
    const int32_t first = out->Size();
    for (int32_t i = 0; i < count; ++i)
        out->U32(0);
    return first;
}

} // namespace

int32_t Desc_AddSound(GameDescription* game, const char* name, const char* file, int32_t kind, float volume,
                      int32_t group, DescError* error)
{
    const char* path = Desc_SourcePath(game, file);
    int32_t size = 0;
    const uint8_t* bytes = Desc_ReadFile(game, path, &size);
    if (bytes == nullptr) {
        Desc_Fail(error, 0, "sound %s: cannot open '%s'", name, path != nullptr ? path : "");
        return -1;
    }
    // Streamed (1 to 100), compressed (102) and decompressed-on-load (103)
    // sounds are Ogg Vorbis; every other kind a WAVE file.
    const bool ogg = (kind >= 1 && kind <= 100) || kind == 102 || kind == 103;
    if (ogg && (size < 4 || memcmp(bytes, "OggS", 4) != 0)) {
        Desc_Fail(error, 0, "sound %s: '%s' is not an Ogg file", name, path);
        return -1;
    }
    if (!ogg && (size < 12 || memcmp(bytes, "RIFF", 4) != 0 || memcmp(bytes + 8, "WAVE", 4) != 0)) {
        Desc_Fail(error, 0, "sound %s: '%s' is not a WAVE file", name, path);
        return -1;
    }
    DescSound sound{};
    sound.name = Desc_Text(game, name);
    sound.fileName = Desc_Text(game, file);
    sound.kind = kind;
    sound.volume = volume;
    sound.group = group;
    sound.data = bytes;
    sound.size = size;
    return game->sounds.Push(sound);
}

bool SOND_Write(const GameDescription* game, IAssetChunkOut* out, DescError*)
{
    const int32_t count = game->sounds.Count();
    const int32_t list = BeginList(out, count);
    for (int32_t i = 0; i < count; ++i) {
        const DescSound& sound = game->sounds[i];
        out->Patch(list + 4 * i, static_cast<uint32_t>(out->Size()));
        uint32_t volume;
        memcpy(&volume, &sound.volume, 4);
        out->Text(sound.name);
        out->U32(static_cast<uint32_t>(sound.kind));
        out->U32(0);
        out->Text(sound.fileName);
        out->U32(0);
        out->U32(volume);
        out->U32(0);
        out->U32(static_cast<uint32_t>(sound.group));
        out->U32(static_cast<uint32_t>(i));  // each sound has its own entry
    }
    return true;
}

bool AUDO_Write(const GameDescription* game, IAssetChunkOut* out, DescError*)
{
    const int32_t count = game->sounds.Count();
    const int32_t list = BeginList(out, count);
    for (int32_t i = 0; i < count; ++i) {
        const DescSound& sound = game->sounds[i];
        out->Patch(list + 4 * i, static_cast<uint32_t>(out->Size()));
        out->U32(static_cast<uint32_t>(sound.size));
        out->Bytes(sound.data, sound.size);
        static const uint8_t kPad[3] = {};
        out->Bytes(kPad, (4 - sound.size % 4) % 4);
    }
    return true;
}
