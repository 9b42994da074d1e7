// The drawing layer's services record (see DrawServices.h).
#include "draw/DrawServices.h"

DrawServices g_DrawServices;

float DrawServices_NoParticleDepth()
{
    return DRAW_NO_PARTICLE_DEPTH;
}

float DrawServices_NoParticleDepthBelow(float)
{
    return DRAW_NO_PARTICLE_DEPTH;
}
