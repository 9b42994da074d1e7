// Loads game data files for the loader's tests.
//
// LoadTest keeps the bytes of the file under test alive for the whole test
// (the loader reads and patches them in place), loads them through the two
// chunk walks, and frees every table of the load, of the registries and of
// the variable names afterwards, failing the test when a code object
// outlives the load. FileBytes spells out a file word by word for the tests that
// check the loader against the bytes themselves.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/CodeChunks.h"
#include "data/Constants.h"
#include "data/GameDataBlock.h"
#include "data/DataServices.h"
#include "data/GameDataFile.h"
#include "data/Header.h"
#include "datafile/DataFileWriter.h"
#include "vm/BuiltinFunction.h"
#include "vm/Code.h"
#include "vm/GC.h"
#include "vm/ObjectBase.h"
#include "vm/ScriptValue.h"
#include "vm/StringHandles.h"
#include "vm/VarId.h"
#include "vm/Variables.h"

// Little-endian bytes of a file, written word by word.
class FileBytes {
public:
    FileBytes& Word(uint32_t word)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
        return *this;
    }
    FileBytes& Tag(const char* tag)
    {
        m_bytes.insert(m_bytes.end(), tag, tag + 4);
        return *this;
    }
    // A string record {length, bytes, NUL}, padded with zeros to a word.
    FileBytes& Text(const char* text)
    {
        const size_t length = strlen(text);
        Word(static_cast<uint32_t>(length));
        m_bytes.insert(m_bytes.end(), text, text + length + 1);
        while (m_bytes.size() % 4 != 0)
            m_bytes.push_back(0);
        return *this;
    }
    size_t Size() const { return m_bytes.size(); }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

class LoadTest : public ::testing::Test {
public:
    void TearDown() override
    {
        FreeGameData();
        EXPECT_EQ(CodeListCount, 0) << "code objects outlived the load";
        Constants_FreeAll();
        BuiltinFunction_FreeAll();
        Variables_FreeGlobal();
        VarId_FreeTables();
        BuiltinVariables_Clear();
        g_DataServices.registerBuiltins = DataServices().registerBuiltins;
        CompiledCode_SetFill(nullptr);
        g_DataServices.showMessage = DataServices().showMessage;
        GameData_ClearFailure();
        GC_SetEnabled(false);
        NBObjectBase::ReleaseFreeList();
        EXPECT_EQ(StringHandle_LiveCount(), 0) << "string handles left alive";
    }

    // Writes the description; the test owns the bytes.
    void Write(const GameDescription& game)
    {
        DescError error;
        DataFileImage image;
        ASSERT_TRUE(DataFile_Write(&game, &image, &error)) << error.text;
        m_file.assign(image.bytes, image.bytes + image.size);
        m_chunks.clear();
        for (int32_t i = 0; i < image.chunkCount; ++i)
            m_chunks.push_back(image.chunks[i]);
    }

    // Assembles code into the description, failing the test on an error.
    static void Code(GameDescription* game, const char* source)
    {
        DescError error;
        ASSERT_TRUE(Desc_AddCode(game, source, &error)) << error.text;
    }

    // The two walks over m_file; false at the first that fails.
    bool Load()
    {
        auto* block = m_file.data();
        const auto size = static_cast<uint32_t>(m_file.size());
        return ScanChunks(block, size) && ProcessChunks(block, size);
    }

    // The file offset of a chunk's tag (the first with that tag).
    uint32_t ChunkAt(const char* tag) const
    {
        for (const DataFileChunkInfo& chunk : m_chunks) {
            if (strcmp(chunk.tag, tag) == 0)
                return static_cast<uint32_t>(chunk.offset);
        }
        ADD_FAILURE() << "no chunk " << tag;
        return 0;
    }
    uint32_t PayloadAt(const char* tag) const { return ChunkAt(tag) + 8; }

    uint32_t Word(uint32_t offset) const
    {
        uint32_t word;
        memcpy(&word, m_file.data() + offset, sizeof word);
        return word;
    }
    void SetWord(uint32_t offset, uint32_t word) { memcpy(m_file.data() + offset, &word, sizeof word); }

    // A registry built-in that returns its first argument plus 35.
    static void AnswerBuiltin(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
    {
        ReleaseValue(result);
        result->kind = KIND_NUMBER;
        result->flags = 0;
        result->real = (argCount > 0 && args[0].Kind() == KIND_NUMBER ? args[0].real : 0.0) + 35.0;
    }

    std::vector<uint8_t> m_file;
    std::vector<DataFileChunkInfo> m_chunks;
};
