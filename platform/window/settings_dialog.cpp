// The settings dialog: a small window of its own drawn with Dear ImGui on an SDL renderer.
#include "platform/window/settings_dialog.h"

#include "platform/window/main_window.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <cmath>
#include <cstdio>
#include <sys/stat.h>

namespace zep {

const char* const kLanguageNames[kLanguageCount] = {"English", "Espa\xc3\xb1ol", "Catal\xc3\xa0"};
const char* const kLanguageSuffixes[kLanguageCount] = {"_ENG.txt", "_ESP.txt", "_CAT.txt"};

DemoSettings& Settings() {
    static DemoSettings settings;
    return settings;
}

void ApplyDialogState(const SettingsDialogState& state, DemoSettings& settings) {
    settings.fullscreen = !state.windowed;
    if (state.language >= 0 && state.language < kLanguageCount) {
        settings.textSuffix = kLanguageSuffixes[state.language];
    }
    settings.sixteenBit = state.sixteenBit;
    settings.antialias = state.antialias;
}

namespace {

// The dialog is 238 x 66 dialog units; with an 8-point dialog font a unit is about
// 1.5 pixels across and 1.625 down.
constexpr float kUnitX = 1.5f;
constexpr float kUnitY = 1.625f;
constexpr int kDialogWidth = static_cast<int>(238 * kUnitX);
constexpr int kDialogHeight = static_cast<int>(66 * kUnitY);

ImVec2 Units(float x, float y) { return ImVec2(x * kUnitX, y * kUnitY); }

// Our own 82 x 82 picture beside the controls: a ring of coloured bars around a "Z".
void DrawPicture(ImDrawList* draw, ImVec2 origin, float size) {
    const ImVec2 centre(origin.x + size * 0.5f, origin.y + size * 0.5f);
    draw->AddRectFilled(origin, ImVec2(origin.x + size, origin.y + size), IM_COL32(16, 16, 40, 255));
    for (int i = 0; i < 24; ++i) {
        const float a = i * 6.2831853f / 24.0f;
        const float r0 = size * 0.30f, r1 = size * 0.46f;
        const ImU32 colour = IM_COL32(128 + static_cast<int>(127 * std::sin(a)),
                                      128 + static_cast<int>(127 * std::sin(a + 2.1f)),
                                      128 + static_cast<int>(127 * std::sin(a + 4.2f)), 255);
        draw->AddLine(ImVec2(centre.x + r0 * std::cos(a), centre.y + r0 * std::sin(a)),
                      ImVec2(centre.x + r1 * std::cos(a), centre.y + r1 * std::sin(a)), colour, 3.0f);
    }
    const float z = size * 0.18f;
    const ImU32 white = IM_COL32(255, 255, 255, 255);
    draw->AddLine(ImVec2(centre.x - z, centre.y - z), ImVec2(centre.x + z, centre.y - z), white, 4.0f);
    draw->AddLine(ImVec2(centre.x + z, centre.y - z), ImVec2(centre.x - z, centre.y + z), white, 4.0f);
    draw->AddLine(ImVec2(centre.x - z, centre.y + z), ImVec2(centre.x + z, centre.y + z), white, 4.0f);
}

void LoadDialogFont() {
    // A font with the Latin-1 letters of "Español" and "Català"; ImGui's own otherwise.
    const char* fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    struct stat info;
    ImGuiIO& io = ImGui::GetIO();
    if (stat(fontPath, &info) == 0 && io.Fonts->AddFontFromFileTTF(fontPath, 13.0f)) return;
    io.Fonts->AddFontDefault();
}

// One frame of the dialog's controls; answers the button pressed, if any.
DialogAction DrawControls(SettingsDialogState& state) {
    DialogAction action = DialogAction::kNone;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(kDialogWidth), static_cast<float>(kDialogHeight)));
    ImGui::Begin("settings", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    const ImVec2 base = ImGui::GetWindowPos();
    DrawPicture(ImGui::GetWindowDrawList(), ImVec2(base.x + 7 * kUnitX, base.y + 7 * kUnitY), 50 * kUnitY);

    ImGui::SetCursorPos(Units(70, 9));
    ImGui::Checkbox("Windowed", &state.windowed);
    ImGui::SetCursorPos(Units(70, 21));
    ImGui::Checkbox("Antialias", &state.antialias);
    ImGui::SetCursorPos(Units(69, 33));
    if (ImGui::RadioButton("16 Bit", state.sixteenBit)) state.sixteenBit = true;
    ImGui::SetCursorPos(Units(69, 45));
    if (ImGui::RadioButton("32 Bit", !state.sixteenBit)) state.sixteenBit = false;

    ImGui::SetCursorPos(Units(125, 11));
    ImGui::SetNextItemWidth(107 * kUnitX);
    const char* shown = (state.language >= 0 && state.language < kLanguageCount)
                            ? kLanguageNames[state.language] : "";
    if (ImGui::BeginCombo("##language", shown)) {
        for (int i = 0; i < kLanguageCount; ++i) {
            if (ImGui::Selectable(kLanguageNames[i], state.language == i)) state.language = i;
        }
        ImGui::EndCombo();
    }

    ImGui::SetCursorPos(Units(125, 39));
    if (ImGui::Button("Start Demo", Units(50, 14))) action = DialogAction::kStartDemo;
    ImGui::SetCursorPos(Units(181, 39));
    if (ImGui::Button("Exit", Units(50, 14))) action = DialogAction::kExit;
    // Enter is the default button, Escape the dialog's cancel.
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter))) action = DialogAction::kStartDemo;
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) action = DialogAction::kExit;
    ImGui::End();
    return action;
}

// A hardware renderer when there is one, else SDL's software one (a display without
// OpenGL, SDL's dummy video driver).
SDL_Renderer* CreateDialogRenderer(SDL_Window* window) {
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer) return renderer;
    std::fprintf(stderr, "settings dialog: no accelerated renderer (%s), drawing in software\n",
                 SDL_GetError());
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace

bool RunSettingsDialog(DemoSettings& settings, DialogDriver driver) {
    if (HoldVideo() != 0) {
        std::fprintf(stderr, "settings dialog: no display (%s)\n", SDL_GetError());
        return false;
    }
    // Centred on the screen, kept on top while it is up.
    SDL_Window* window = SDL_CreateWindow("ZEP Vurazodada Demo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          kDialogWidth, kDialogHeight, SDL_WINDOW_ALWAYS_ON_TOP);
    SDL_Renderer* renderer = window ? CreateDialogRenderer(window) : nullptr;
    if (!window || !renderer) {
        std::fprintf(stderr, "settings dialog: cannot open its window (%s)\n", SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        return false;
    }

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsClassic();
    LoadDialogFont();
    ImGui_ImplSDL2_InitForSDLRenderer(window);
    ImGui_ImplSDLRenderer_Init(renderer);
    // ImGui draws thick anti-aliased lines (the picture's bars) from texels of its font
    // atlas and needs them filtered; SDL's textures sample the nearest texel by default.
    if (ImGui_ImplSDLRenderer_CreateFontsTexture()) {
        SDL_SetTextureScaleMode(static_cast<SDL_Texture*>(ImGui::GetIO().Fonts->TexID), SDL_ScaleModeLinear);
    }

    SettingsDialogState state;
    DialogAction action = DialogAction::kNone;
    for (int frame = 0; action == DialogAction::kNone; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            ImGui_ImplSDL2_ProcessEvent(&event);
            if (event.type == SDL_QUIT) action = DialogAction::kExit;
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
                event.window.windowID == SDL_GetWindowID(window)) {
                action = DialogAction::kExit;
            }
        }
        if (action != DialogAction::kNone) break;
        if (driver) action = driver(state, frame);

        ImGui_ImplSDLRenderer_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        const DialogAction pressed = DrawControls(state);
        if (action == DialogAction::kNone) action = pressed;
        ImGui::Render();
        // The controls' background is slightly translucent: black under it.
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
        SDL_RenderPresent(renderer);
        // Raised over everything when it opens, an ordinary window once shown.
        if (frame == 0) SDL_SetWindowAlwaysOnTop(window, SDL_FALSE);
        if (!driver) SDL_Delay(5);
    }

    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_DestroyRenderer(renderer);
    // SDL's video stays up (HoldVideo) for the main window that follows.
    SDL_DestroyWindow(window);

    if (action != DialogAction::kStartDemo) return false;
    ApplyDialogState(state, settings);
    return true;
}

}  // namespace zep
