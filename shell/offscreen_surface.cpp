// The hidden window of headless runs, and the start-up settings that go with it.
#include "shell/offscreen_surface.h"

#include <cstdlib>

#include "platform/report/message_box.h"
#include "platform/window/main_window.h"
#include "render/display.h"
#include "shell/app.h"
#include "shell/demo_hooks.h"

namespace zep {

int OpenOffscreenSurface(uint32_t width, uint32_t height) {
    // No window: the device draws on a hidden surface, without a display unless asked.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    HoldVideo();
    AppConfig& config = Config();
    config.headless = true;
    config.width = width;
    config.height = height;
    // A hidden window of the requested size gives the back buffer its size.
    if (CreateHiddenWindow(width, height) != 0) {
        ReportMessage("Error", "Cannot make the off-screen surface");
        return -1;
    }
    SetDisplayWindow(MainWindow());
    InstallDemoHooks();
    return 0;
}

void CloseOffscreenSurface() {
    RemoveActivationHook();
    SetDisplayWindow(nullptr);
    DestroyMainWindow();
}

}  // namespace zep
