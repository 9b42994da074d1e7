// The legacy sound table (see Sound.h).
#include "audio/Sound.h"

#include <cstring>
#include <memory>
#include <vector>

#include "audio/SoundHardware.h"
#include "audio/SoundSlot.h"
#include "io/CStream.h"
#include "io/LoadSave.h"

namespace {

// Keeps the legacy sounds in a table addressed by index, each with a name. A CSound holds a
// description and perhaps a loaded file, and gets its playable slot from the sound hardware only
// when CreateHandle runs: on loading or in Sound_Prepare if it is preloaded, otherwise on the
// first GetHandle. The table owns its records, and an entry may be empty.
std::vector<std::unique_ptr<CSound>> s_legacySounds;
// Runs parallel to s_legacySounds: both must grow, shrink and clear together, as one index serves
// both.
std::vector<std::string> s_legacyNames;

}  // namespace

// Run at the start of both loaders, so a record loaded a second time gives up its old stream and
// slot first.
void CSound::Clear()
{
    kind = -1;
    extension.clear();
    fileName.clear();
    effects = 0;
    volume = 1.0;
    pan = 0.0;
    preload = true;
    CStream::Delete(m_stream);
    m_stream = nullptr;
    ReleaseHandle();
}

// Stores the description only; the slot comes later, from Prepare or GetHandle.
bool CSound::LoadFromChunk(int32_t newKind, const char* newExtension, const char* newFileName, int32_t newEffects,
                           double newVolume, double newPan, bool newPreload, int32_t newSampleIndex)
{
    Clear();
    kind = newKind;
    extension = newExtension != nullptr ? newExtension : "";
    fileName = newFileName != nullptr ? newFileName : "";
    effects = newEffects;
    volume = newVolume;
    pan = newPan;
    preload = newPreload;
    sampleIndex = newSampleIndex;
    return true;
}

bool CSound::LoadFromFile(const char* path, int32_t newKind, bool newPreload)
{
    Clear();
    if (path == nullptr || !(LoadSave_SaveFileExists(path) || LoadSave_BundleFileExists(path)))
        return false;
    m_stream = new CStream();
    m_stream->LoadFile(path, 0);
    // The extension keeps its dot, which the ".mp3" test in CreateHandle relies on.
    const char* dot = strrchr(path, '.');
    extension = dot != nullptr ? dot : "";
    const char* slash = strrchr(path, '/');
    const char* backslash = strrchr(path, '\\');
    // The later separator counts, so "sounds/ui\click.wav" gives "click.wav"; a path with neither
    // is used whole.
    const char* base = slash > backslash ? slash : backslash;
    fileName = base != nullptr ? base + 1 : path;
    kind = newKind;
    preload = newPreload;
    if (preload)
        CreateHandle();
    return true;
}

void CSound::CreateHandle()
{
    // A slot already held is kept, so repeated calls do not create more.
    if (handle >= 0)
        return;
    Sound_SetCurrentFileName(fileName.c_str());
    // Such a sound gets a slot without data, even when its file is loaded in the stream.
    if (kind != 0 && extension.compare(0, 4, ".mp3") == 0) {
        handle = Sound_CreateSlotFromData(nullptr, kind);
        return;
    }
    if (kind >= 0 && kind <= 2) {
        // Sample data wins over the stream. With neither, the handle stays negative and the next
        // GetHandle tries again.
        if (sampleData != nullptr)
            handle = Sound_CreateSlotFromData(sampleData, kind);
        else if (m_stream != nullptr && m_stream->GetBuffer() != nullptr)
            handle = Sound_CreateSlotFromStream(reinterpret_cast<const char*>(m_stream->GetBuffer()),
                                                static_cast<size_t>(m_stream->GetSize()), kind);
    } else if (kind == 3) {
        handle = Sound_CreateSlotFromData(nullptr, 3);
    }
    // Effects, pan: nothing to apply on this platform.
    if (handle >= 0)
        Sound_SetVolume(handle, volume, 0);
}

int32_t CSound::GetHandle()
{
    if (handle < 0)
        CreateHandle();
    return handle;
}

void CSound::ReleaseHandle()
{
    if (handle >= 0)
        Sound_ReleaseSlot(handle);
    // Marks the slot as gone, so a second call does not release it twice.
    handle = -1;
}

void CSound::Prepare()
{
    if (preload)
        CreateHandle();
}

void Sound_Reset()
{
    s_legacySounds.clear();
    s_legacyNames.clear();
}

void Sound_ResetCount(int32_t count)
{
    Sound_Reset();
    s_legacySounds.resize(static_cast<size_t>(count > 0 ? count : 0));
    s_legacyNames.resize(s_legacySounds.size());
}

void Sound_Set(int32_t index, CSound* sound, const char* name)
{
    // Takes ownership before the index is checked, so a record refused for a bad index is deleted
    // and not leaked. The caller must not use the pointer after that.
    std::unique_ptr<CSound> record(sound);
    if (index < 0 || index >= Sound_Count())
        return;
    s_legacySounds[static_cast<size_t>(index)] = std::move(record);
    s_legacyNames[static_cast<size_t>(index)] = name != nullptr ? name : "";
}

// The table keeps ownership: the pointer is good only until the entry is replaced, deleted or
// reset.
CSound* Sound_Get(int32_t index)
{
    if (index < 0 || index >= Sound_Count())
        return nullptr;
    return s_legacySounds[static_cast<size_t>(index)].get();
}

bool Sound_Exists(int32_t index)
{
    return Sound_Get(index) != nullptr;
}

const char* Sound_GetName(int32_t index)
{
    return Sound_Exists(index) ? s_legacyNames[static_cast<size_t>(index)].c_str() : "<undefined>";
}

int32_t Sound_Find(const char* name)
{
    if (name == nullptr)
        return -1;
    // Empty entries are skipped, so the cleared name of a deleted sound does not match a search
    // for "". Of equal names the lowest index wins.
    for (int32_t n = 0; n < Sound_Count(); ++n)
        if (s_legacySounds[static_cast<size_t>(n)] != nullptr && s_legacyNames[static_cast<size_t>(n)] == name)
            return n;
    return -1;
}

int32_t Sound_Count()
{
    return static_cast<int32_t>(s_legacySounds.size());
}

int32_t Sound_Add(const char* path, int32_t kind, bool preload)
{
    // Name and record are added as a pair before loading, which keeps the two tables the same
    // length whatever the load returns.
    s_legacyNames.emplace_back(path != nullptr ? path : "");
    s_legacySounds.push_back(std::make_unique<CSound>());
    if (!s_legacySounds.back()->LoadFromFile(path, kind, preload))
        return -1;
    return Sound_Count() - 1;
}

bool Sound_Replace(int32_t index, const char* path, int32_t kind, bool preload)
{
    if (index < 0 || index >= Sound_Count())
        return false;
    auto& entry = s_legacySounds[static_cast<size_t>(index)];
    entry = std::make_unique<CSound>();
    return entry->LoadFromFile(path, kind, preload);
}

bool Sound_Delete(int32_t index)
{
    if (!Sound_Exists(index))
        return false;
    // The entry is emptied but not removed, so the indices of later sounds stay valid.
    s_legacySounds[static_cast<size_t>(index)].reset();
    s_legacyNames[static_cast<size_t>(index)].clear();
    return true;
}

bool Sound_Prepare()
{
    for (auto& sound : s_legacySounds)
        if (sound != nullptr)
            sound->Prepare();
    return true;
}

void Sound_FreeAll()
{
    Sound_Reset();
}
