// The graphics group's registrar (see GraphicsFunctions.h).
#include "platform/GraphicsFunctions.h"

#include "draw/ImageDrawFunctions.h"
#include "draw/ShapeFunctions.h"
#include "draw/SurfaceFunctions.h"
#include "draw/TextureQueryFunctions.h"
#include "platform/DisplayWindowFunctions.h"
#include "platform/ScreenCaptureFunctions.h"

// Gathers six groups of built-ins behind one call: each line hands over to a layer that registers
// its own functions. No state is kept here.
void Graphics_RegisterFunctions()
{
    ShapeFunctions_Register();
    ImageDrawFunctions_Register();
    TextureQueryFunctions_Register();
    SurfaceFunctions_Register();
    DisplayWindowFunctions_Register();
    ScreenCaptureFunctions_Register();
}
