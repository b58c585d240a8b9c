// --check: every start-up step and every FXLOAD of the script, each problem reported.
#include <cstdio>
#include <cstdlib>

#include "demosys/effect.h"
#include "demosys/script.h"
#include "demosys/timeline.h"
#include "platform/clock/clock.h"
#include "platform/audio/mixer.h"
#include "demosys/music_layer.h"
#include "platform/report/message_box.h"
#include "platform/window/main_window.h"
#include "render/display.h"
#include "shell/app.h"
#include "shell/command_line.h"
#include "shell/program.h"
#include "shell/timing_device.h"

namespace zep {

int RunCheck(const CommandLine& cl) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    HoldVideo();
    VirtualClock clock(0);
    SetClockSource(&clock);
    audio::GlobalMixer().SelectOutput(audio::OutputKind::Offline);
    SetMusicSystem(&GlobalMusicLayer());
    AppConfig& config = Config();
    config.headless = true;
    config.width = static_cast<uint32_t>(cl.width);
    config.height = static_cast<uint32_t>(cl.height);
    InstallGlDevice();
    // A hidden window of the requested size gives the back buffer its size.
    if (CreateHiddenWindow(config.width, config.height) != 0) {
        ReportMessage("Error", "Cannot make the off-screen surface");
        SetClockSource(nullptr);
        return kExitFailure;
    }
    SetDisplayWindow(MainWindow());

    // Start-up parses the script, the shader scripts and the texts; each failure has
    // shown its message.
    int problems = 0;
    if (GxAppInit() != 0) {
        ++problems;
        ReportMessage("Error", "GxAppInit() Failed");
    } else {
        // Everything the script loads: scenes, fonts, images, textures.
        for (CommandNode* n = Commands().Head(); n; n = n->next) {
            if (n->command.Kind() != kCmdFxLoad || !n->command.EffectName()) continue;
            Effect* effect = FindEffect(n->command.EffectName());
            if (!effect) {
                ReportMessage("Instance not found", n->command.EffectName());
                ++problems;
            } else if (effect->Load() != 0) {
                ReportMessage("Error loading", n->command.EffectName());
                ++problems;
            }
        }
    }
    AppShutdown();
    SetDisplayWindow(nullptr);
    DestroyMainWindow();
    SetClockSource(nullptr);
    std::fprintf(stderr, "check: %d problem%s\n", problems, problems == 1 ? "" : "s");
    return problems == 0 ? kExitShowEnded : kExitFailure;
}

}  // namespace zep
