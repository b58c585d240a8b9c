// The window of a live run: pictures drawn elsewhere, scaled to fit, under an overlay of
// text drawn with Dear ImGui; keys come back as virtual-key codes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace zep {

struct LiveOverlay {
    bool showState = false;           // the state panel (Tab)
    std::vector<std::string> state;   // its lines
    std::vector<std::string> errors;  // always shown while there are any
    std::string status;               // one line at the bottom ("paused", "loading ...")
};

class LiveWindow {
public:
    LiveWindow() = default;
    ~LiveWindow();
    LiveWindow(const LiveWindow&) = delete;
    LiveWindow& operator=(const LiveWindow&) = delete;

    // A resizable window with a client area of width x height. 0, or -1 without one.
    int Open(const char* title, int width, int height);
    void Close();
    // Handles pending events; the keys pressed are appended (virtual-key codes). False
    // once the window has been closed.
    bool Pump(std::vector<int>& keys);
    // Shows a frame (ARGB, rows top first; null keeps the last one) with the overlay.
    void Show(const uint32_t* argb, uint32_t width, uint32_t height, const LiveOverlay& overlay);

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* picture_ = nullptr;
    uint32_t pictureWidth_ = 0, pictureHeight_ = 0;
    bool imgui_ = false;
};

}  // namespace zep
