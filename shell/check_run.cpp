// --check: every start-up step and every FXLOAD of the script, each problem reported.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "demosys/effect.h"
#include "demosys/music_layer.h"
#include "demosys/script.h"
#include "demosys/timeline.h"
#include "effects/post_filter.h"
#include "platform/audio/mixer.h"
#include "platform/clock/clock.h"
#include "platform/report/message_box.h"
#include "platform/report/show_error.h"
#include "platform/window/main_window.h"
#include "platform/window/settings_dialog.h"
#include "render/display.h"
#include "render/resource_manager.h"
#include "render/shader_manager.h"
#include "render/shader_script.h"
#include "render/texture_manager.h"
#include "resources/text_table.h"
#include "resources/vfs.h"
#include "shell/app.h"
#include "shell/check_waits.h"
#include "shell/command_line.h"
#include "shell/load_files.h"
#include "shell/program.h"
#include "shell/timing_device.h"

namespace zep {

namespace {
// Every message is a problem; they still go to stderr as usual.
int problemCount = 0;
MessageBoxHook previousHook = nullptr;
void CountProblem(const char* caption, const char* text) {
    ++problemCount;
    if (previousHook) previousHook(caption, text);
}

// Every effect command of the script in script order, as the timeline sends it, at time 0:
// LOAD commands read their scenes, fonts and pictures, SETTEXT looks its text up, and a
// command that fails is reported like a run-time failure. With textLookupsOnly, just the
// SETTEXT commands (run again for each language's text table).
void RunEffectCommands(bool textLookupsOnly) {
    for (CommandNode* n = Commands().Head(); n; n = n->next) {
        const ScriptCommand& c = n->command;
        if (c.Kind() != kCmdFxCommand || !c.EffectName()) continue;
        const char* text = c.Argument() ? c.Argument() : "";
        if (textLookupsOnly && std::strncmp(text, "SETTEXT", 7) != 0) continue;
        Effect* effect = FindEffect(c.EffectName());
        if (!effect) {
            ReportMessage("Instance not found", c.EffectName());
        } else if (effect->Command(0.0f, text) != 0) {
            ReportMessage("Error sending command to", c.EffectName());
        }
    }
}

// The tunes the script loads: present, and playable by the music layer.
void CheckTunes() {
    for (CommandNode* n = Commands().Head(); n; n = n->next) {
        const ScriptCommand& c = n->command;
        const bool stream = c.Kind() == kCmdLoadMp3;
        if ((!stream && c.Kind() != kCmdLoadMusic) || !c.Argument()) continue;
        Tune* tune = FindTune(c.Argument());
        if (!tune) {
            ReportMessage("Tune instance not found", c.Argument());
            continue;
        }
        const int loaded = stream ? Music().StreamLoad(tune->data, tune->size) : Music().MusicLoad(tune->data, tune->size);
        if (loaded != 0) ReportMessage("Error loading tune", c.Argument());
        if (stream) {
            Music().StreamFree();
        } else {
            Music().MusicFreeModule();
        }
    }
}

// The start-up steps without stopping at a problem, as far as the next steps can go.
void CheckEverything() {
    VfsInit();
    AddProvider(kProviderZip, "data.dat");
    if (InitDirect3D() != 0) {
        ShowError("Error initializing d3d ");
        return;
    }
    if (OpenDisplay(640, 480, 32, false, false, TextureFormatModeFilter,
                    "A8R8G8B8 or A4R4G4B4 Textures and Render to Texture", false) != 0) {
        ShowError("Error initializing display");
        return;
    }
    LoadTune(FindTune("MUSIC"), "data/zep01.mp3");
    LoadOptionalTune(FindTune(kModuleTuneName), kModuleTunePath);
    if (LoadScript(Config().script.c_str()) != 0) ReportMessage("Error", "Error initiating demosys. Quitting", Severity::kNote);
    if (InitResourceManager() != 0) {
        ReportMessage("Error", "Error initiating ResourceManager. Quitting");
        return;
    }
    if (StartShaderManager() != 0) {
        ShowError("Error initializing Shader Manager");
        return;
    }
    if (ParseShaderDirectory("data/shaders/") != 0) ReportMessage("ERROR", "Error parsing shaders", Severity::kNote);
    if (SetUpFilterTargets(ThePostFilter(), true) != 0) return;
    if (InitImageManager() != 0) {
        ShowError("Error initializing image manager");
        return;
    }
    // Every FXLOAD: the effects' own resources (shaders, textures, targets).
    for (CommandNode* n = Commands().Head(); n; n = n->next) {
        if (n->command.Kind() != kCmdFxLoad || !n->command.EffectName()) continue;
        Effect* effect = FindEffect(n->command.EffectName());
        if (!effect) {
            ReportMessage("Instance not found", n->command.EffectName());
        } else if (effect->Load() != 0) {
            ReportMessage("Error loading", n->command.EffectName());
        }
    }
    CheckTunes();
    CheckWaits();
    // The texts of every language, and every text the script asks for in each of them;
    // the other effect commands (scenes, fonts, pictures) once, with the first language.
    bool firstLanguage = true;
    for (const char* suffix : kLanguageSuffixes) {
        FreeTextTable();
        SetTextSuffix(suffix);
        if (LoadTextTable("data/texts/text.txt") != 0) {
            ShowError("Error loading data/texts/text%s", suffix);
            continue;
        }
        RunEffectCommands(!firstLanguage);
        firstLanguage = false;
    }
}
}  // namespace

int RunCheck(const CommandLine& cl) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    HoldVideo();
    VirtualClock clock(0);
    SetClockSource(&clock);
    audio::GlobalMixer().SelectOutput(audio::OutputKind::Offline);
    SetMusicSystem(&GlobalMusicLayer());
    InstallGlDevice();
    if (CreateHiddenWindow(static_cast<uint32_t>(cl.width), static_cast<uint32_t>(cl.height)) != 0) {
        ReportMessage("Error", "Cannot make the off-screen surface");
        SetClockSource(nullptr);
        return kExitFailure;
    }
    SetDisplayWindow(MainWindow());

    problemCount = 0;
    previousHook = SetMessageBoxHook(CountProblem);
    CheckEverything();
    SetMessageBoxHook(previousHook);
    AppShutdown();
    SetDisplayWindow(nullptr);
    DestroyMainWindow();
    SetClockSource(nullptr);
    std::fprintf(stderr, "check: %d problem%s\n", problemCount, problemCount == 1 ? "" : "s");
    return problemCount == 0 ? kExitShowEnded : kExitFailure;
}

}  // namespace zep
