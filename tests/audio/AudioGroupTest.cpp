// Audio groups: group 0 always loaded, other groups loaded from their files
// on a thread with their progress, refused while busy, unloaded once their
// voices have stopped, and bad files refused with their line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "AudioEngineSupport.h"
#include "audio/AudioGroup.h"
#include "host/HostThread.h"
#include "io/SaveArea.h"

namespace {

namespace fs = std::filesystem;

// The engine with two groups (0 and 1) and a folder of its own as the
// working directory and the game's folder, where the group files lie.
class AudioGroups : public AudioEngine {
protected:
    void SetUp() override
    {
        AudioEngine::SetUp();
        previous = fs::current_path();
        folder = fs::temp_directory_path() / ("audio-groups-" + std::to_string(getpid()));
        fs::create_directories(folder);
        fs::current_path(folder);
        SaveArea_SetBundle(folder.c_str());
        CAudioGroupManager::Create(2);
        CAudioGroupManager::SetName(1, "music");
        // Sound 0 in group 0; sounds 1 and 2 in group 1, its entries 0 and 1.
        AddSounds({kTone, kTone, kTone}, {0, 1, 1});
        Audio_GetSound(1)->audoIndex = 0;
        Audio_GetSound(2)->audoIndex = 1;
    }
    void TearDown() override
    {
        AudioEngine::TearDown();
        SaveArea_SetBundle(nullptr);
        fs::current_path(previous);
        fs::remove_all(folder);
    }

    // audiogroup1.dat: FORM, AUDO and two entries of WAVE images.
    static void WriteGroupFile(const char* tag = "AUDO")
    {
        const std::vector<uint8_t> wave = MakeWave(kTone);
        std::vector<uint8_t> file;
        const auto put = [&file](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                file.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        const auto size = static_cast<uint32_t>(wave.size());
        const uint32_t payload = 4 + 8;
        const uint32_t chunk = payload + 2 * (4 + size);
        file.insert(file.end(), {'F', 'O', 'R', 'M'});
        put(chunk + 8);
        file.insert(file.end(), tag, tag + 4);
        put(chunk);
        put(2);
        put(16 + payload);
        put(16 + payload + 4 + size);
        for (int i = 0; i < 2; ++i) {
            put(size);
            file.insert(file.end(), wave.begin(), wave.end());
        }
        std::ofstream("audiogroup1.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }

    // Waits (in real time) for the load thread to prepare every sound.
    static void WaitForProgress()
    {
        for (int wait = 0; wait < 10000 && CAudioGroupManager::GetLoadProgress(1) < 100; ++wait)
            HostThread_Sleep(1);
    }

    static inline const std::vector<int16_t> kTone = std::vector<int16_t>(480, 2000);
    fs::path previous;
    fs::path folder;
};

TEST_F(AudioGroups, GroupZeroIsAlwaysLoaded)
{
    EXPECT_FALSE(CAudioGroupManager::Load(0));
    EXPECT_FALSE(CAudioGroupManager::Unload(0));
    EXPECT_TRUE(CAudioGroupManager::IsLoaded(0));
    EXPECT_EQ(CAudioGroupManager::GetLoadProgress(0), 100);
    EXPECT_STREQ(CAudioGroupManager::GetName(1), "music");
    EXPECT_STREQ(CAudioGroupManager::GetName(2), "<undefined>");
    EXPECT_GT(Audio_PlaySimple(0, 1.0f, 0), kAudioVoiceThreshold);
}

TEST_F(AudioGroups, AGroupLoadsOnItsThreadAndPlaysOnceLoaded)
{
    WriteGroupFile();
    EXPECT_EQ(Audio_PlaySimple(1, 1.0f, 0), -1);
    EXPECT_EQ(Audio_PlaySoundAt(1, 0, 0, 0, 1, 1, 1, 0, 1.0f), 0);
    EXPECT_EQ(debug.text, "snd1: Audio Group 1 is not loaded\nsnd1: Audio Group 1 is not loaded\n");
    debug.text.clear();

    ASSERT_TRUE(CAudioGroupManager::Load(1));
    EXPECT_EQ(CAudioGroupManager::GetState(1), 1);
    EXPECT_FALSE(CAudioGroupManager::Load(1));
    EXPECT_FALSE(CAudioGroupManager::IsLoaded(1));
    WaitForProgress();
    EXPECT_EQ(CAudioGroupManager::GetLoadProgress(1), 100);
    EXPECT_EQ(CAudioGroupManager::GetState(1), 1);  // until the next update
    Tick();
    EXPECT_TRUE(CAudioGroupManager::IsLoaded(1));
    EXPECT_FALSE(CAudioGroupManager::Load(1));
    EXPECT_EQ(debug.text, "Audio group 1 -> Loading...\nAudio group 1 -> Loaded\n");
    EXPECT_GT(Audio_GetSound(2)->libraryBuffer, 0);

    const int32_t voice = Audio_PlaySimple(2, 1.0f, 1);
    ASSERT_GT(voice, kAudioVoiceThreshold);
    // Unloading stops the group's voices softly and waits for them.
    ASSERT_TRUE(CAudioGroupManager::Unload(1));
    EXPECT_FALSE(CAudioGroupManager::IsLoaded(1));
    EXPECT_FALSE(CAudioGroupManager::Load(1));
    EXPECT_FALSE(Audio_GroupIsIdle(1));
    Tick();
    Tick();
    EXPECT_EQ(CAudioGroupManager::GetState(1), 3);
    Tick();
    EXPECT_EQ(CAudioGroupManager::GetState(1), 0);
    EXPECT_EQ(Audio_GetSound(2)->libraryBuffer, -1);
    // And it loads again.
    ASSERT_TRUE(CAudioGroupManager::Load(1));
    WaitForProgress();
    Tick();
    EXPECT_TRUE(CAudioGroupManager::IsLoaded(1));
    EXPECT_GT(Audio_GetSound(1)->libraryBuffer, 0);
}

TEST_F(AudioGroups, BadOrMissingFilesLeaveTheGroupUnloaded)
{
    EXPECT_FALSE(CAudioGroupManager::Load(1));
    WriteGroupFile("XXXX");
    EXPECT_FALSE(CAudioGroupManager::Load(1));
    EXPECT_EQ(debug.text, "Failed to load audiogroup1.dat\nFormat error loading audiogroup1.dat\n");
    EXPECT_EQ(CAudioGroupManager::GetState(1), 0);
    // An entry index past the file's list.
    WriteGroupFile();
    Audio_GetSound(2)->audoIndex = 5;
    EXPECT_FALSE(CAudioGroupManager::Load(1));
    EXPECT_EQ(CAudioGroupManager::GetState(1), 0);
}

TEST_F(AudioGroups, AShutdownDuringALoadWaitsForItsThread)
{
    WriteGroupFile();
    ASSERT_TRUE(CAudioGroupManager::Load(1));
    Audio_Shutdown();
    EXPECT_EQ(CAudioGroupManager::Count(), 0);
}

}  // namespace
