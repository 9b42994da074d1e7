// The mixer: turns the playing sources of the current context into one
// block of interleaved output samples for a device. A device calls the two
// passes back to back for every block: ALu_Mix resamples each source into a
// float mix with channel gains from its 3D parameters, ALu_AdvanceSources
// moves every playing source on by the same block (looping, queues, the end
// of play). Each pass holds the context lock "ALC" for its whole duration.
//
// Positions are whole frames and a 14-bit fraction; the resampling step is
// (pitch factor x pitch x buffer rate / device rate) in 1/16384 frames. The
// mix and scratch blocks are reused from pass to pass and grow only when a
// pass needs more: a steady mix allocates nothing.
#pragma once

#include <cstdint>

class ALCdevice_struct;
struct NBOpenALContext;
struct NBOpenALSource;

// Mixes frames frames into output in the device's format (16-bit samples
// limited to their range, or floats as they are). With no current context
// the block is silence.
void ALu_Mix(ALCdevice_struct* device, void* output, int32_t frames);
// Moves every playing source with a buffer on by one block.
void ALu_AdvanceSources(ALCdevice_struct* device, int32_t frames);

// The 9 output channel gains of a source at gain, and its doppler pitch
// factor.
void ALu_CalcSourceParams(const NBOpenALSource* source, const NBOpenALContext* context, const ALCdevice_struct* device,
                          float gain, float gains[9], float* pitchFactor);
// Adds count frames of scratch (sourceChannels interleaved) into target
// (deviceChannels interleaved), ramping each channel's gain from previous
// to next over rampLength frames (0: no ramp).
void ALu_MixWithRamp(int32_t sourceChannels, const float* scratch, int32_t deviceChannels, float* target,
                     const float previous[9], const float next[9], int32_t rampLength, int32_t count);
// The weight of a stereo source's channel (0 left, 1 right) in an output
// channel of a device with that many channels.
float ALu_StereoChannelWeight(int32_t deviceChannels, int32_t sourceChannel, int32_t outputChannel);

// The angle of a panning position (0 to 511) in radians: 0 ahead, pi/2
// right, +-pi behind, -pi/2 left.
double ALu_LUTPosToAngle(int32_t pos);
