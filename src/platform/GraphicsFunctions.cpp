// The graphics group's registrar (see GraphicsFunctions.h).
#include "platform/GraphicsFunctions.h"

#include "draw/ImageDrawFunctions.h"
#include "draw/ShapeFunctions.h"
#include "draw/SurfaceFunctions.h"
#include "draw/TextureQueryFunctions.h"
#include "platform/DisplayWindowFunctions.h"
#include "platform/ScreenCaptureFunctions.h"

void Graphics_RegisterFunctions()
{
    GraphicsShapes_Register();
    GraphicsImageDrawing_Register();
    GraphicsTextures_Register();
    GraphicsSurfaces_Register();
    Function_DisplayWindow_Init();
    ScreenCapture_Register();
}
