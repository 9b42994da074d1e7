// The legacy layer's slots and playing operations (see SoundSlot.h).
#include "audio/SoundSlot.h"

#include <cstring>
#include <string>
#include <vector>

#include "audio/Audio.h"
#include "audio/SoundHardware.h"
#include "vm/MemoryManager.h"

namespace {

// One entry of the slot table. It owns its sample and its copied bytes, and both are freed only
// when Sound_FreeSlots empties the table.
struct SoundSlot {
    bool inUse = false;
    // Never 3 once Sound_CreateSlot has filled it in, so testing for 1 is enough to recognise
    // music.
    int32_t kind = 0;
    // Null for music slots made from data, after a failed load or with audio off. The hardware's
    // Play, Stop and Playing accept null, so callers here pass it on unchecked.
    SoundSample* sample = nullptr;
    // The copy of a file's bytes the sample plays from (none for a sample
    // inside the data file).
    char* bytes = nullptr;
};

// Indexed by handle. Adding a slot may move the records, so keep an index and not a pointer across
// Sound_CreateSlot.
std::vector<SoundSlot> s_slots;
// The name last played as music; "" before any.
std::string s_currentMusic;
// Without this flag a sound with an empty file name would match the empty s_currentMusic and be
// taken for the current music.
bool s_haveMusic = false;

bool EndsWith(const char* name, const char* end)
{
    const size_t length = strlen(name);
    const size_t endLength = strlen(end);
    // The length test comes first, so a name shorter than the ending is never read before its
    // start.
    return length >= endLength && memcmp(name + length - endLength, end, endLength) == 0;
}

SoundSlot* SlotAt(int32_t slot)
{
    if (slot < 0 || slot >= static_cast<int32_t>(s_slots.size()))
        return nullptr;
    return &s_slots[static_cast<size_t>(slot)];
}

bool IsCurrentMusic(const char* name)
{
    return s_haveMusic && name != nullptr && s_currentMusic == name;
}

void Load(int32_t slot, void* bytes, size_t size)
{
    SoundHardware* hardware = Sound_Hardware();
    // The hardware takes a signed 32-bit size; anything larger is not loaded and the slot keeps a
    // null sample.
    if (hardware == nullptr || size > INT32_MAX)
        return;
    s_slots[static_cast<size_t>(slot)].sample = hardware->Load(bytes, static_cast<int32_t>(size), slot);
}

}  // namespace

int32_t Sound_CreateSlot(int32_t kind)
{
    size_t index = 0;
    // Nothing clears inUse on a single slot, so the search runs to the end and a new slot is
    // added.
    while (index < s_slots.size() && s_slots[index].inUse)
        ++index;
    if (index == s_slots.size())
        s_slots.emplace_back();
    SoundSlot& slot = s_slots[index];
    slot.inUse = true;
    slot.sample = nullptr;
    slot.kind = kind == 3 ? 1 : kind;
    return static_cast<int32_t>(index);
}

int32_t Sound_CreateSlotFromStream(const char* bytes, size_t size, int32_t kind)
{
    const int32_t slot = Sound_CreateSlot(kind);
    if (bytes == nullptr || Audio_IsAudioOff())
        return slot;
    // The library plays from the bytes it is given; the asset's own copy may
    // go (deleted or replaced) while the slot lives on.
    char* copy = static_cast<char*>(MemAlloc(size > 0 ? size : 1, __FILE__, __LINE__, false));
    memcpy(copy, bytes, size);
    // Stored before the load, so that Sound_FreeSlots frees the copy even when the sample cannot
    // be read.
    s_slots[static_cast<size_t>(slot)].bytes = copy;
    Load(slot, copy, size);
    return slot;
}

int32_t Sound_CreateSlotFromData(const uint8_t* block, int32_t kind)
{
    const int32_t slot = Sound_CreateSlot(kind);
    // Tests the stored kind and not the parameter, so a kind of 3 counts as music here too.
    if (block == nullptr || s_slots[static_cast<size_t>(slot)].kind == 1 || Audio_IsAudioOff())
        return slot;
    uint32_t size;
    // Copied out byte by byte because the block may lie at an unaligned address.
    memcpy(&size, block, 4);
    // No copy is made: the sample plays from the bytes after the 4-byte size, so the block must
    // outlive the slot.
    Load(slot, const_cast<uint8_t*>(block + 4), size);
    return slot;
}

// Does nothing on purpose of the handle rule: a released index is not given to another sound.
void Sound_ReleaseSlot(int32_t) {}

void Sound_FreeSlots()
{
    SoundHardware* hardware = Sound_Hardware();
    for (SoundSlot& slot : s_slots) {
        // The sample goes before the bytes below, because the library plays from them.
        if (slot.sample != nullptr && hardware != nullptr)
            hardware->Free(slot.sample);
        MemFree(slot.bytes);
    }
    s_slots.clear();
}

int32_t Sound_SlotCount()
{
    return static_cast<int32_t>(s_slots.size());
}

SoundSample* Sound_SlotSample(int32_t slot)
{
    const SoundSlot* record = SlotAt(slot);
    return record != nullptr && record->inUse ? record->sample : nullptr;
}

void Sound_SetVolume(int32_t slot, double volume, int32_t time)
{
    SoundHardware* hardware = Sound_Hardware();
    const SoundSlot* record = SlotAt(slot);
    if (Audio_IsAudioOff() || record == nullptr || hardware == nullptr)
        return;
    // All music slots share the one music volume, so fading any of them fades whatever music is
    // playing.
    if (record->kind == 1)
        hardware->SetMusicVolume(static_cast<float>(volume), time);
    else
        hardware->SetVolume(record->sample, static_cast<float>(volume), time);
}

void Sound_Play(const char* name, int32_t slot, bool loop)
{
    SoundHardware* hardware = Sound_Hardware();
    if (Audio_IsAudioOff() || hardware == nullptr)
        return;
    const char* text = name != nullptr ? name : "";
    // The name is tested before the slot, so a music name plays as music whatever slot is passed.
    if (EndsWith(text, ".mp3")) {
        s_currentMusic = text;
        s_haveMusic = true;
        hardware->PlayMP3(text, loop);
    } else if (EndsWith(text, ".mid") || EndsWith(text, ".midi")) {
        // Keeps the name as given, though the hardware plays the ".mp3" of that stem; a later
        // Sound_Stop with "theme.mid" therefore still matches.
        s_currentMusic = text;
        s_haveMusic = true;
        hardware->PlayMIDI(text, loop);
    } else if (const SoundSlot* record = SlotAt(slot)) {
        hardware->Play(record->sample, loop);
    }
}

void Sound_Stop(const char* name, int32_t slot)
{
    SoundHardware* hardware = Sound_Hardware();
    if (Audio_IsAudioOff() || hardware == nullptr)
        return;
    // A music name that is not the current one falls through to its slot, so stopping one song
    // leaves another playing.
    if (IsCurrentMusic(name)) {
        hardware->StopMusic();
        s_haveMusic = false;
        s_currentMusic.clear();
    } else if (const SoundSlot* record = SlotAt(slot)) {
        hardware->Stop(record->sample);
    }
}

bool Sound_IsPlaying(const char* name, int32_t slot)
{
    SoundHardware* hardware = Sound_Hardware();
    if (Audio_IsAudioOff() || hardware == nullptr)
        return false;
    // For the current music the player is asked, since it may have ended by itself while its name
    // is still held.
    if (IsCurrentMusic(name))
        return hardware->PlayingMP3();
    if (const SoundSlot* record = SlotAt(slot))
        return hardware->Playing(record->sample);
    return false;
}

void Sound_StopAll()
{
    SoundHardware* hardware = Sound_Hardware();
    if (Audio_IsAudioOff() || hardware == nullptr)
        return;
    for (const SoundSlot& slot : s_slots)
        hardware->Stop(slot.sample);
    hardware->StopMusic();
}
