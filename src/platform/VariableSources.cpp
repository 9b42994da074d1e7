// The platform's sources of the global built-in variables (see
// VariableSources.h).
#include "platform/VariableSources.h"

#include <cstdlib>

#include "draw/Surface.h"
#include "instance/GlobalVariables.h"
#include "platform/ProcessEntry.h"
#include "platform/RunLoop.h"
#include "platform/Timing.h"
#include "render/Display.h"

namespace {

// This and the functions below are small adapters with plain signatures, which
// Runner_InstallVariableSources stores as callbacks. They read the timer, surface and display when
// called, so later changes there show up without a new install.
double GameSpeed()
{
    return GameTimer.GetFPS();
}

void SetGameSpeed(double fps)
{
    GameTimer.SetFPS(fps);
}

// The folder for temporary files: $TMPDIR when set, else /tmp.
const char* TempDirectory()
{
    // An empty TMPDIR counts as unset. The text belongs to the environment, so the caller must not
    // free it.
    const char* folder = getenv("TMPDIR");
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp/";
}

int32_t ApplicationSurface()
{
    return g_AppSurface.id;
}

int32_t BackBufferWidth()
{
    // Starts at 0, so the result is defined even if the call below leaves it untouched.
    int width = 0;
    int height = 0;
    Display_GetSwapChainSize(&width, &height);
    return width;
}

int32_t BackBufferHeight()
{
    int width = 0;
    int height = 0;
    Display_GetSwapChainSize(&width, &height);
    return height;
}

}  // namespace

void Runner_InstallVariableSources()
{
    // Starts from the sources already installed and replaces only the fields below; building a
    // fresh struct would lose those set elsewhere.
    GlobalVariableSources sources = GlobalVariables_Sources();
    sources.gameSpeed = GameSpeed;
    sources.setGameSpeed = SetGameSpeed;
    sources.savePrefix = GetSavePrePend;
    sources.executablePath = GetExecutablePath;
    sources.tempDirectory = TempDirectory;
    sources.applicationSurface = ApplicationSurface;
    sources.backBufferWidth = BackBufferWidth;
    sources.backBufferHeight = BackBufferHeight;
    GlobalVariables_SetSources(sources);
}
