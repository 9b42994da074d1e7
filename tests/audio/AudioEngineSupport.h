// The audio engine started on the library's fake device, with sounds made
// from WAVE images as the game's would be, the debug console captured and
// the stepped clock of AudioTest.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "ConsoleTestSupport.h"
#include "WaveFixture.h"
#include "audio/Audio.h"
#include "audio/AudioEmitter.h"
#include "audio/AudioVoice.h"
#include "audio/NBOpenALSource.h"
#include "vm/ScriptString.h"

// The engine started on the fake device with the sounds the test adds.
class AudioEngine : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        Audio_SetAudioOff(false);
        Audio_SetEngineInUse(true);
        Audio_Init();
        Audio_SetFalloffModel(0);
        Audio_SetListenerMask(1);
        previousDebug = DebugConsole;
        DebugConsole = &debug;
    }
    void TearDown() override
    {
        DebugConsole = previousDebug;
        Audio_Shutdown();
        Audio_ResetSounds(0);
        Audio_DeleteEmitters();
        Audio_SetEngineInUse(false);
        Audio_SetAudioOff(false);
        AudioTest::TearDown();
    }

    // Sounds of the given WAVE images, prepared as the game's would be;
    // groups (when given) sets each sound's audio group.
    void AddSounds(const std::vector<std::vector<int16_t>>& sounds, const std::vector<int32_t>& groups = {})
    {
        images.clear();
        Audio_ResetSounds(static_cast<int32_t>(sounds.size()));
        for (size_t i = 0; i < sounds.size(); ++i) {
            std::vector<uint8_t> wave = MakeWave(sounds[i]);
            std::vector<uint8_t> entry(4);
            const auto size = static_cast<uint32_t>(wave.size());
            memcpy(entry.data(), &size, 4);
            entry.insert(entry.end(), wave.begin(), wave.end());
            images.push_back(std::move(entry));
        }
        for (size_t i = 0; i < sounds.size(); ++i) {
            auto* sound = new CAudioSound();
            sound->encodedData = images[i].data();
            sound->fileName = VM_StrDup(("snd" + std::to_string(i) + ".wav").c_str());
            sound->group = i < groups.size() ? groups[i] : 0;
            sound->audoIndex = static_cast<int32_t>(i);
            Audio_SetSound(static_cast<int32_t>(i), sound, ("snd" + std::to_string(i)).c_str());
        }
        Audio_PrepareSounds();
    }

    NBOpenALSource* SourceOf(int32_t voiceId)
    {
        const CAudioVoice* voice = Audio_FindVoice(voiceId);
        return voice != nullptr ? NBOpenAL_FindSource(context, Audio_SourceId(voice->sourceIndex)) : nullptr;
    }

    void Tick(int64_t microseconds = 0)
    {
        g_audioTestClock += microseconds;
        Audio_Tick();
    }

    std::vector<std::vector<uint8_t>> images;
    CaptureConsole debug;
    tagIConsole* previousDebug = nullptr;
};
