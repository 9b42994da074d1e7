// The table behind an asset kind loaded from the data file (paths, time
// lines, sprites, backgrounds and fonts): owned assets and
// their owned names in parallel, indexed by asset id. An empty slot holds no
// asset; assets made at run time are appended at the end with the name
// "__new<kind><index>".
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "data/GameDataBlock.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

template <typename T>
class AssetTable {
public:
    AssetTable() = default;
    AssetTable(const AssetTable&) = delete;
    AssetTable& operator=(const AssetTable&) = delete;

    // Deletes every asset and name and empties the table.
    void FreeAll()
    {
        for (int32_t i = 0; i < m_slotCount; ++i) {
            delete m_assets[i];
            MemFree(m_names[i]);
        }
        MemFree(m_assets);
        MemFree(m_names);
        m_assets = nullptr;
        m_names = nullptr;
        m_slotCount = 0;
    }

    // Reads a chunk's list of records into a fresh table: each record starts
    // with its name's offset, and `load` (asset, record, index) reads the
    // rest. A record offset of 0 leaves an empty slot. False, with the
    // failure recorded by the reader, at the first record that fails.
    template <typename Load>
    bool LoadChunk(const char* tag, const char* what, uint32_t payload, uint32_t length, Load load)
    {
        DataReader reader(tag);
        uint32_t count = 0;
        uint32_t offsets = 0;
        if (!reader.ChunkList(payload, length, &count, &offsets))
            return false;
        FreeAll();
        Grow(static_cast<int32_t>(count));
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t record = DataReader::RawU32(offsets + 4 * i);
            if (record == 0)
                continue;
            const char* name = nullptr;
            T* asset = new T();
            if (!reader.Range(record, 4, what) || !reader.Text(DataReader::RawU32(record), &name, what) ||
                !load(asset, record, static_cast<int32_t>(i))) {
                delete asset;
                return false;
            }
            m_assets[i] = asset;
            m_names[i] = VM_StrDup(name);
        }
        return true;
    }

    T* Get(int32_t index) const { return index >= 0 && index < m_slotCount ? m_assets[index] : nullptr; }

    // The first asset of that name, or -1.
    int32_t FindByName(const char* name) const
    {
        if (name == nullptr)
            return -1;
        for (int32_t i = 0; i < m_slotCount; ++i) {
            if (m_assets[i] != nullptr && m_names[i] != nullptr && strcmp(m_names[i], name) == 0)
                return i;
        }
        return -1;
    }

    // "<undefined>" for an index without an asset.
    const char* GetName(int32_t index) const
    {
        return Get(index) != nullptr && m_names[index] != nullptr ? m_names[index] : "<undefined>";
    }

    int32_t SlotCount() const { return m_slotCount; }

    int32_t Count() const
    {
        int32_t count = 0;
        for (int32_t i = 0; i < m_slotCount; ++i) {
            if (m_assets[i] != nullptr)
                ++count;
        }
        return count;
    }

    // Appends a new asset named "__new<kind><index>"; returns its index.
    int32_t AddNew(const char* kind)
    {
        const int32_t index = m_slotCount;
        char name[64];
        snprintf(name, sizeof name, "__new%s%d", kind, index);
        Grow(index + 1);
        m_assets[index] = new T();
        m_names[index] = VM_StrDup(name);
        return index;
    }

    // Puts a new asset into an existing empty slot; the asset already there
    // otherwise.
    T* MakeAt(int32_t index)
    {
        if (index < 0 || index >= m_slotCount)
            return nullptr;
        if (m_assets[index] == nullptr)
            m_assets[index] = new T();
        return m_assets[index];
    }

    // Takes back the last slot (an addition whose asset failed to load), so
    // the next addition gets the same index.
    void RemoveLast()
    {
        if (m_slotCount == 0)
            return;
        Delete(m_slotCount - 1);
        --m_slotCount;
    }

    // Deletes the asset and its name, leaving the slot empty.
    bool Delete(int32_t index)
    {
        if (Get(index) == nullptr)
            return false;
        delete m_assets[index];
        MemFree(m_names[index]);
        m_assets[index] = nullptr;
        m_names[index] = nullptr;
        return true;
    }

    // Deletes the asset and its name and moves the later slots down one.
    bool DeleteAndClose(int32_t index)
    {
        if (!Delete(index))
            return false;
        for (int32_t i = index; i + 1 < m_slotCount; ++i) {
            m_assets[i] = m_assets[i + 1];
            m_names[i] = m_names[i + 1];
        }
        m_assets[m_slotCount - 1] = nullptr;
        m_names[m_slotCount - 1] = nullptr;
        return true;
    }

private:
    void Grow(int32_t count)
    {
        const size_t size = sizeof(void*) * static_cast<size_t>(count > 0 ? count : 1);
        if (MEM_REALLOC_PTR(m_assets, size) == nullptr || MEM_REALLOC_PTR(m_names, size) == nullptr)
            FatalOutOfMemory(size);
        for (int32_t i = m_slotCount; i < count; ++i) {
            m_assets[i] = nullptr;
            m_names[i] = nullptr;
        }
        m_slotCount = count;
    }

    T** m_assets = nullptr;
    char** m_names = nullptr;
    int32_t m_slotCount = 0;
};
