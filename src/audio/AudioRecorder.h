// Recording: capture devices opened by name from the list that
// Audio_GetRecorderCount reads, and their samples handed to the game in new
// buffers as audio-recording events once more than a tenth of a second is
// waiting. Main thread only; each capture device fills its ring buffer on its
// own thread.
#pragma once

#include <cstdint>

struct ALCdevice_struct;

class CAudioRecorder {
public:
    int32_t rate = 16000;
    int32_t format = 0x1101;
    char* name = nullptr;
    bool recording = false;
    ALCdevice_struct* device = nullptr;
};

// Reads the capture-device names afresh; their count.
int32_t Audio_GetRecorderCount();
// A new map {"name", "index", "data_format", "sample_rate", "channels"}, or
// -1 with a message.
int32_t Audio_GetRecorderInfo(int32_t index);
// The recorder's index in the recorder table, or -1 with a message.
int32_t Audio_StartRecording(int32_t index);
// 0, or -1 with a message when that recorder is not recording.
int32_t Audio_StopRecording(int32_t index);
// Every recorder of the table stopped (shutdown).
void Audio_StopAllRecorders();
// The per-tick pass: the samples of every recorder as events.
void Audio_UpdateRecorders();
