// The live window: an SDL renderer shows the frames, Dear ImGui the overlay.
#include "platform/window/live_window.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cstdio>

#include "platform/window/key_codes.h"
#include "platform/window/main_window.h"

namespace zep {

namespace {

SDL_Renderer* CreateLiveRenderer(SDL_Window* window) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    return renderer ? renderer : SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

// Text lines in a dark box at a corner of the window.
void TextBox(const char* id, ImVec2 at, ImVec2 pivot, const std::vector<std::string>& lines, ImVec4 colour) {
    if (lines.empty()) return;
    ImGui::SetNextWindowPos(at, ImGuiCond_Always, pivot);
    ImGui::SetNextWindowBgAlpha(0.6f);
    ImGui::Begin(id, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs);
    for (const std::string& line : lines) ImGui::TextColored(colour, "%s", line.c_str());
    ImGui::End();
}

}  // namespace

LiveWindow::~LiveWindow() { Close(); }

int LiveWindow::Open(const char* title, int width, int height) {
    Close();
    if (HoldVideo() != 0) return -1;
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE);
    renderer_ = window_ ? CreateLiveRenderer(window_) : nullptr;
    if (!window_ || !renderer_) {
        std::fprintf(stderr, "live: cannot open the window (%s)\n", SDL_GetError());
        Close();
        return -1;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForSDLRenderer(window_);
    ImGui_ImplSDLRenderer_Init(renderer_);
    imgui_ = true;
    return 0;
}

void LiveWindow::Close() {
    if (imgui_) {
        ImGui_ImplSDLRenderer_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        imgui_ = false;
    }
    if (picture_) SDL_DestroyTexture(picture_);
    picture_ = nullptr;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

bool LiveWindow::Pump(std::vector<int>& keys) {
    if (!window_) return false;
    bool open = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        ImGui_ImplSDL2_ProcessEvent(&event);
        if (event.type == SDL_QUIT) open = false;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        if (event.type == SDL_KEYDOWN && !event.key.repeat) {
            if (const int key = VirtualKeyFromSdl(event.key.keysym.sym)) keys.push_back(key);
        }
    }
    return open;
}

void LiveWindow::Show(const uint32_t* argb, uint32_t width, uint32_t height, const LiveOverlay& overlay) {
    if (!window_) return;
    if (argb && width > 0 && height > 0) {
        if (!picture_ || width != pictureWidth_ || height != pictureHeight_) {
            if (picture_) SDL_DestroyTexture(picture_);
            picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         static_cast<int>(width), static_cast<int>(height));
            pictureWidth_ = width;
            pictureHeight_ = height;
        }
        if (picture_) SDL_UpdateTexture(picture_, nullptr, argb, static_cast<int>(width * 4));
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (picture_ && pictureWidth_ > 0 && pictureHeight_ > 0) {
        // The picture as large as the window allows, its proportions kept.
        const double scale = std::min(static_cast<double>(w) / pictureWidth_, static_cast<double>(h) / pictureHeight_);
        const int pw = static_cast<int>(pictureWidth_ * scale), ph = static_cast<int>(pictureHeight_ * scale);
        const SDL_Rect to = {(w - pw) / 2, (h - ph) / 2, pw, ph};
        SDL_RenderCopy(renderer_, picture_, nullptr, &to);
    }
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    if (overlay.showState) TextBox("state", ImVec2(8, 8), ImVec2(0, 0), overlay.state, ImVec4(1, 1, 1, 1));
    TextBox("errors", ImVec2(fw * 0.5f, fh * 0.5f), ImVec2(0.5f, 0.5f), overlay.errors, ImVec4(1, 0.45f, 0.4f, 1));
    if (!overlay.status.empty())
        TextBox("status", ImVec2(8, fh - 8), ImVec2(0, 1), {overlay.status}, ImVec4(1, 0.9f, 0.5f, 1));
    ImGui::Render();
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    SDL_RenderPresent(renderer_);
}

}  // namespace zep
