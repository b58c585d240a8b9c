// Dear ImGui drawn through the graphics device: its draw lists become pre-transformed
// triangles over the frame, so an overlay works on every backend without GL of its own.
#pragma once

struct ImGuiContext;

namespace zep {
namespace gfx {
class Texture;
}

class OverlayRenderer {
public:
    // A Dear ImGui context of its own (no settings file, no input).
    OverlayRenderer();
    ~OverlayRenderer();
    OverlayRenderer(const OverlayRenderer&) = delete;
    OverlayRenderer& operator=(const OverlayRenderer&) = delete;

    // Starts a frame of the overlay for the device's back buffer; `seconds` since the
    // last one. False without a device (nothing to draw on): then no Render follows.
    bool NewFrame(float seconds);
    // Ends the frame and draws it over what the back buffer holds, inside a scene of its
    // own; every device state it changes is set back afterwards.
    void Render();
    // Ends the frame without drawing it: panels that fit their content are measured in a
    // frame of their own, so an overlay that has to show at once builds its frame twice.
    void Discard();
    // Keeps a copy of the back buffer as it stands (a frame before the overlay goes on
    // it) in a texture of its own, so that a paused show can be shown again under a
    // changing overlay. False when the device cannot copy it (then it stops trying).
    bool KeepFrame();
    // Draws the kept frame over the whole back buffer, inside a scene of its own. False
    // without one.
    bool DrawKeptFrame();

    // The textures go before the device does; the next frame makes them again.
    void DropDeviceObjects();

private:
    bool MakeFontTexture();
    void DrawQuad(gfx::Texture* texture, float width, float height);

    ImGuiContext* context_ = nullptr;
    gfx::Texture* font_ = nullptr;
    gfx::Texture* kept_ = nullptr;
    bool keepFails_ = false;
};

}  // namespace zep
