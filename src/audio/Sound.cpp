// The legacy sound table (see Sound.h).
#include "audio/Sound.h"

#include <cstring>
#include <memory>
#include <vector>

#include "io/LoadSave.h"
#include "vm/MemoryManager.h"

namespace {

std::vector<std::unique_ptr<CSound>> s_sounds;
std::vector<std::string> s_names;
// Slot numbers stand in for the legacy layer's slots; each made slot takes
// a new one, so a stale number never names a later slot.
int32_t s_nextSlot = 0;

}  // namespace

void CSound::Clear()
{
    kind = -1;
    extension.clear();
    preload = true;
    MemFree(m_bytes);
    m_bytes = nullptr;
    m_size = 0;
    ReleaseHandle();
}

bool CSound::LoadFromFile(const char* path, int32_t newKind, bool newPreload)
{
    Clear();
    if (path == nullptr)
        return false;
    size_t size = 0;
    char* bytes = LoadSave_ReadSaveFile(path, &size);
    if (bytes == nullptr)
        bytes = LoadSave_ReadBundleFile(path, &size);
    if (bytes == nullptr)
        return false;
    m_bytes = bytes;
    m_size = size;
    const char* dot = strrchr(path, '.');
    extension = dot != nullptr ? dot : "";
    kind = newKind;
    preload = newPreload;
    if (preload)
        CreateHandle();
    return true;
}

void CSound::CreateHandle()
{
    if (handle >= 0)
        return;
    const bool mp3 = kind != 0 && extension.compare(0, 4, ".mp3") == 0;
    const bool sample = kind >= 0 && kind <= 2 && m_bytes != nullptr;
    if (mp3 || sample || kind == 3)
        handle = s_nextSlot++;
}

void CSound::ReleaseHandle()
{
    handle = -1;
}

void Sound_Reset()
{
    s_sounds.clear();
    s_names.clear();
}

CSound* Sound_Get(int32_t index)
{
    if (index < 0 || index >= Sound_Count())
        return nullptr;
    return s_sounds[static_cast<size_t>(index)].get();
}

bool Sound_Exists(int32_t index)
{
    return Sound_Get(index) != nullptr;
}

const char* Sound_GetName(int32_t index)
{
    return Sound_Exists(index) ? s_names[static_cast<size_t>(index)].c_str() : "<undefined>";
}

int32_t Sound_Find(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int32_t n = 0; n < Sound_Count(); ++n)
        if (s_sounds[static_cast<size_t>(n)] != nullptr && s_names[static_cast<size_t>(n)] == name)
            return n;
    return -1;
}

int32_t Sound_Count()
{
    return static_cast<int32_t>(s_sounds.size());
}

int32_t Sound_Add(const char* path, int32_t kind, bool preload)
{
    s_names.emplace_back(path != nullptr ? path : "");
    s_sounds.push_back(std::make_unique<CSound>());
    if (!s_sounds.back()->LoadFromFile(path, kind, preload))
        return -1;
    return Sound_Count() - 1;
}

bool Sound_Replace(int32_t index, const char* path, int32_t kind, bool preload)
{
    if (index < 0 || index >= Sound_Count())
        return false;
    auto& entry = s_sounds[static_cast<size_t>(index)];
    entry = std::make_unique<CSound>();
    return entry->LoadFromFile(path, kind, preload);
}

bool Sound_Delete(int32_t index)
{
    if (!Sound_Exists(index))
        return false;
    s_sounds[static_cast<size_t>(index)].reset();
    s_names[static_cast<size_t>(index)].clear();
    return true;
}
