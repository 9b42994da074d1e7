// The render-target stack: 8 levels, each of four colour targets and the
// depth buffer of the first. Drawing goes to the top level's targets, or to
// the back buffer when it holds none. Setting and popping draw the open
// vertex batch first.
//
// Main thread only.
#pragma once

struct GPUTexture;

bool RenderTarget_Push();
bool RenderTarget_Pop();
bool RenderTarget_Set(int slot, GPUTexture* texture);
void RenderTarget_Apply();
int RenderTarget_GetLevel();
GPUTexture* RenderTarget_Get(int slot);
// The top level's depth buffer (its first colour target's).
GPUTexture* RenderTarget_GetDepth();
// True while the texture is a colour target at any level of the stack.
bool RenderTarget_IsColourTarget(const GPUTexture* texture);
// The texture taken out of every level, colour and depth.
void GPUTexture_UnbindTarget(GPUTexture* texture);
