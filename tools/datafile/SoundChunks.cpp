// The audio engine's chunks of a description (see SoundChunks.h).
#include "datafile/SoundChunks.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// The entry list of AUDO: every sound has its place, and the data of the
// sounds of one group fill theirs (the others stay 0, no entry).
void WriteEntries(const GameDescription* game, IAssetChunkOut* out, int32_t group)
{
    const int32_t count = game->sounds.Count();
    const int32_t list = BeginList(out, count);
    const bool grouped = game->audioGroups.Count() > 0;
    for (int32_t i = 0; i < count; ++i) {
        const DescSound& sound = game->sounds[i];
        if (grouped && sound.group != group)
            continue;
        out->Patch(list + 4 * i, static_cast<uint32_t>(out->Size()));
        out->U32(static_cast<uint32_t>(sound.size));
        out->Bytes(sound.data, sound.size);
        static const uint8_t kPad[3] = {};
        out->Bytes(kPad, (4 - sound.size % 4) % 4);
    }
}

// A group file's bytes: FORM, its length, then the one chunk AUDO whose
// entry offsets count from the file's start.
class GroupFileOut : public IAssetChunkOut {
public:
    int32_t Size() const override { return static_cast<int32_t>(bytes.size()); }
    void U32(uint32_t value) override { Bytes(&value, 4); }
    void Bytes(const void* data, int32_t length) override
    {
        const auto* from = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), from, from + length);
    }
    void Text(const char*) override { U32(0); }
    void Patch(int32_t at, uint32_t value) override { memcpy(bytes.data() + at, &value, 4); }
    std::vector<uint8_t> bytes;
};

}  // namespace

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
    // Compressed (102) and decompressed-on-load (103) sounds are decoded from
    // their entry, so it must be Ogg Vorbis; streamed ones (1 to 100) play
    // from their file beside the game, which the runtime opens itself; every
    // other kind is a WAVE file.
    const bool streamed = kind >= 1 && kind <= 100;
    const bool ogg = kind == 102 || kind == 103;
    if (ogg && (size < 4 || memcmp(bytes, "OggS", 4) != 0)) {
        Desc_Fail(error, 0, "sound %s: '%s' is not an Ogg file", name, path);
        return -1;
    }
    if (!ogg && !streamed && (size < 12 || memcmp(bytes, "RIFF", 4) != 0 || memcmp(bytes + 8, "WAVE", 4) != 0)) {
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

bool AUDO_Write(const GameDescription* game, IAssetChunkOut* out, DescError* error)
{
    const int32_t groups = game->audioGroups.Count();
    for (int32_t i = 0; i < game->sounds.Count(); ++i) {
        const DescSound& sound = game->sounds[i];
        if (groups > 0 && (sound.group < 0 || sound.group >= groups))
            return Desc_Fail(error, sound.line, "sound %s: audio group %d is not declared", sound.name, sound.group);
    }
    WriteEntries(game, out, 0);
    return true;
}

bool AGRP_Write(const GameDescription* game, IAssetChunkOut* out, DescError*)
{
    const int32_t count = game->audioGroups.Count();
    const int32_t list = BeginList(out, count);
    for (int32_t i = 0; i < count; ++i) {
        out->Patch(list + 4 * i, static_cast<uint32_t>(out->Size()));
        out->Text(game->audioGroups[i]);
    }
    return true;
}

bool AudioGroups_WriteFiles(const GameDescription* game, const char* dataFilePath, DescError* error)
{
    const std::string path = dataFilePath;
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    for (int32_t group = 1; group < game->audioGroups.Count(); ++group) {
        GroupFileOut out;
        out.Bytes("FORM", 4);
        out.U32(0);
        out.Bytes("AUDO", 4);
        out.U32(0);
        WriteEntries(game, &out, group);
        out.Patch(4, static_cast<uint32_t>(out.Size() - 8));
        out.Patch(12, static_cast<uint32_t>(out.Size() - 16));
        const std::string name = folder + "audiogroup" + std::to_string(group) + ".dat";
        FILE* file = fopen(name.c_str(), "wb");
        if (file == nullptr)
            return Desc_Fail(error, 0, "cannot open '%s' for writing", name.c_str());
        bool written = fwrite(out.bytes.data(), 1, out.bytes.size(), file) == out.bytes.size();
        written = fclose(file) == 0 && written;
        if (!written) {
            remove(name.c_str());
            return Desc_Fail(error, 0, "cannot write '%s'", name.c_str());
        }
    }
    return true;
}
