// Dear ImGui's draw data as screen-space triangles of the device, through the state cache.
#include "shell/overlay_renderer.h"

#include <imgui.h>

#include <cstring>
#include <vector>

#include "render/display.h"
#include "render/state_cache.h"

namespace zep {

using namespace gfx;

namespace {

// The states the overlay draws with; each is given back its value afterwards, so the
// show's next frame finds the device and the cache in front of it as it left them.
struct StateValue {
    uint32_t state, value;
};
// SavedStates pairs its saved values with this table by position, so a state added here is saved,
// set and restored without further code.
constexpr StateValue kRenderStates[] = {
    {RS_ZENABLE, 0},
    {RS_ZWRITEENABLE, 0},
    {RS_ALPHATESTENABLE, 0},
    {RS_ALPHABLENDENABLE, 1},
    {RS_SRCBLEND, BLEND_SRCALPHA},
    {RS_DESTBLEND, BLEND_INVSRCALPHA},
    {RS_CULLMODE, CULL_NONE},
    {RS_FILLMODE, FILL_SOLID},
    {RS_FOGENABLE, 0},
    {RS_STENCILENABLE, 0},
    {RS_SPECULARENABLE, 0},
    {RS_WRAP0, 0},
    {RS_COLORWRITEENABLE, COLORWRITE_RED | COLORWRITE_GREEN | COLORWRITE_BLUE | COLORWRITE_ALPHA},
};
struct StageValue {
    uint32_t stage, state, value;
};
// Stage 0 multiplies the texture by the vertex colour, in colour and in alpha; disabling stage 1
// ends the chain there, whatever the show had set up on it.
constexpr StageValue kStageStates[] = {
    {0, TSS_COLOROP, TOP_MODULATE},
    {0, TSS_COLORARG1, TA_TEXTURE},
    {0, TSS_COLORARG2, TA_DIFFUSE},
    {0, TSS_ALPHAOP, TOP_MODULATE},
    {0, TSS_ALPHAARG1, TA_TEXTURE},
    {0, TSS_ALPHAARG2, TA_DIFFUSE},
    {0, TSS_TEXCOORDINDEX, 0},
    {0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE},
    {0, TSS_ADDRESSU, TADDRESS_CLAMP},
    {0, TSS_ADDRESSV, TADDRESS_CLAMP},
    {0, TSS_MAGFILTER, TEXF_POINT},
    {0, TSS_MINFILTER, TEXF_POINT},
    {0, TSS_MIPFILTER, TEXF_NONE},
    {1, TSS_COLOROP, TOP_DISABLE},
    {1, TSS_ALPHAOP, TOP_DISABLE},
};

// Both the device's value and the cache's are kept: code that sets the device directly
// can leave them apart, and the show finds both as they were.
class SavedStates {
public:
    // Both old values are read before the Force call, which would otherwise overwrite what has to
    // be kept.
    explicit SavedStates(Device* device) : device_(device) {
        for (const StateValue& s : kRenderStates) {
            Saved saved{CachedRenderState(s.state), 0};
            device->GetRenderState(static_cast<RenderStateType>(s.state), &saved.device);
            render_.push_back(saved);
            ForceRenderState(s.state, s.value);
        }
        for (const StageValue& s : kStageStates) {
            Saved saved{CachedStageState(s.stage, s.state), 0};
            device->GetTextureStageState(s.stage, static_cast<TextureStageStateType>(s.state), &saved.device);
            stage_.push_back(saved);
            ForceStageState(s.stage, s.state, s.value);
        }
    }
    // Puts the cache's value back first, then corrects the device alone where the two had
    // differed. With 1 in the cache and 0 on the device, ForceRenderState gets 1 and the direct
    // SetRenderState then gives the device its 0 again.
    ~SavedStates() {
        for (size_t i = 0; i < std::size(kRenderStates); ++i) {
            const auto state = static_cast<RenderStateType>(kRenderStates[i].state);
            ForceRenderState(state, render_[i].cache);
            if (render_[i].device != render_[i].cache) device_->SetRenderState(state, render_[i].device);
        }
        for (size_t i = 0; i < std::size(kStageStates); ++i) {
            const StageValue& s = kStageStates[i];
            const auto state = static_cast<TextureStageStateType>(s.state);
            ForceStageState(s.stage, state, stage_[i].cache);
            if (stage_[i].device != stage_[i].cache) device_->SetTextureStageState(s.stage, state, stage_[i].device);
        }
    }

private:
    struct Saved {
        uint32_t cache, device;
    };
    Device* device_;
    std::vector<Saved> render_, stage_;
};

// Drawing over the whole back buffer: the viewport covers it, and the viewport, the
// texture of stage 0 and the states are given back afterwards.
class ScreenDraw {
public:
    // The states are saved and forced in the initialiser list, before the body touches the
    // viewport or the texture. The reference GetTexture hands out is held until the destructor.
    ScreenDraw(Device* device, uint32_t width, uint32_t height) : device_(device), states_(device) {
        device->GetViewport(&viewport_);
        const Viewport whole{0, 0, width, height, 0.0f, 1.0f};
        device->SetViewport(&whole);
        device->GetTexture(0, &texture_);
        device->SetVertexShader(FVF_SCREEN);
    }
    // The texture and viewport go back here; states_ is destroyed after this body, so the render
    // and stage states follow last.
    ~ScreenDraw() {
        device_->SetTexture(0, texture_);
        if (texture_) texture_->Release();
        device_->SetViewport(&viewport_);
    }

private:
    Device* device_;
    Viewport viewport_{};
    Texture* texture_ = nullptr;
    SavedStates states_;
};

// ImGui's colours are ABGR in memory order R, G, B, A; the device's are ARGB.
uint32_t Argb(ImU32 abgr) {
    // Alpha and green stay in place while red and blue change sides: 0x80112233 becomes
    // 0x80332211.
    return (abgr & 0xFF00FF00u) | ((abgr & 0xFFu) << 16) | ((abgr >> 16) & 0xFFu);
}

// Gives false for a missing target, a failed description or a zero side, so callers can divide by
// or draw to the size without checking it again. The surface is released on the way, before the
// result is judged.
bool BackBufferSize(Device* device, uint32_t& width, uint32_t& height) {
    Surface* target = nullptr;
    if (Failed(device->GetRenderTarget(&target)) || !target) return false;
    SurfaceDesc desc{};
    const bool ok = Succeeded(target->GetDesc(&desc));
    target->Release();
    width = desc.width;
    height = desc.height;
    return ok && width > 0 && height > 0;
}

}  // namespace

// Makes its own context current just long enough to set it up, then restores the one before, so
// building an overlay does not disturb other users of ImGui. That is why NewFrame, Discard and
// Render each select context_ themselves.
OverlayRenderer::OverlayRenderer() {
    IMGUI_CHECKVERSION();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendRendererName = "zep01 device";
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 0.0f;
    ImGui::SetCurrentContext(previous);
}

OverlayRenderer::~OverlayRenderer() {
    DropDeviceObjects();
    ImGui::DestroyContext(context_);
}

// The pointers are cleared as well as released: a second call does nothing, and a null font_ is
// what makes NewFrame build the atlas texture again.
void OverlayRenderer::DropDeviceObjects() {
    if (font_) font_->Release();
    if (kept_) kept_->Release();
    font_ = kept_ = nullptr;
}

// Copies the render target into a texture that is reused from call to call and replaced only when
// the back buffer's size or format changes. Without a device or a render target it returns false
// but may be tried again; a failed texture or copy sets keepFails_ and ends the attempts.
bool OverlayRenderer::KeepFrame() {
    Device* device = GetDevice();
    if (keepFails_ || !device) return false;
    Surface* back = nullptr;
    if (Failed(device->GetRenderTarget(&back)) || !back) return false;
    SurfaceDesc desc{};
    back->GetDesc(&desc);
    SurfaceDesc keptDesc{};
    if (kept_) kept_->GetLevelDesc(0, &keptDesc);
    if (kept_ && (keptDesc.width != desc.width || keptDesc.height != desc.height || keptDesc.format != desc.format)) {
        kept_->Release();
        kept_ = nullptr;
    }
    if (!kept_ && Failed(device->CreateTexture(desc.width, desc.height, 1, USAGE_RENDERTARGET, desc.format,
                                               POOL_DEFAULT, &kept_)))
        kept_ = nullptr;
    Surface* level = nullptr;
    // The tests stop at the first failure, so level can still be null afterwards and is checked
    // before its release.
    const bool copied = kept_ && Succeeded(kept_->GetSurfaceLevel(0, &level)) &&
                        Succeeded(device->CopyRects(back, nullptr, 0, level, nullptr));
    if (level) level->Release();
    back->Release();
    if (!copied) {
        keepFails_ = true;
        if (kept_) kept_->Release();
        kept_ = nullptr;
    }
    return copied;
}

// Takes the quad's size from the kept texture, which had the back buffer's size when KeepFrame
// copied it.
bool OverlayRenderer::DrawKeptFrame() {
    Device* device = GetDevice();
    if (!device || !kept_) return false;
    SurfaceDesc desc{};
    kept_->GetLevelDesc(0, &desc);
    device->BeginScene();
    DrawQuad(kept_, static_cast<float>(desc.width), static_cast<float>(desc.height));
    device->EndScene();
    return true;
}

// Draws the texture over width x height pixels, one texel to a pixel. The corners are moved by
// half a pixel because the device's pixel centres are whole numbers: at width 640 the quad runs
// from -0.5 to 639.5, so pixel 0 samples u = 0.5/640, the middle of texel 0.
void OverlayRenderer::DrawQuad(Texture* texture, float width, float height) {
    Device* device = GetDevice();
    const ScreenDraw draw(device, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    // Opaque formats read alpha 1: the copy covers the frame exactly.
    const ScreenVertex quad[4] = {
        {-0.5f, -0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
        {width - 0.5f, -0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, 1.0f, 0.0f},
        {-0.5f, height - 0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 1.0f},
        {width - 0.5f, height - 0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, 1.0f, 1.0f},
    };
    // Two triangles sharing the edge from top right to bottom left, both wound the same way.
    static const uint16_t kIndices[6] = {0, 1, 2, 1, 3, 2};
    device->SetTexture(0, texture);
    device->DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, 4, 2, kIndices, FMT_INDEX16, quad, sizeof(ScreenVertex));
}

// The font atlas into a managed texture: a system-memory copy is filled and copied over,
// as pictures are uploaded.
bool OverlayRenderer::MakeFontTexture() {
    Device* device = GetDevice();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // The pixels belong to ImGui's atlas and are not freed here.
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    Texture* system = nullptr;
    Texture* managed = nullptr;
    const uint32_t uw = static_cast<uint32_t>(w), uh = static_cast<uint32_t>(h);
    if (Failed(device->CreateTexture(uw, uh, 1, USAGE_NONE, FMT_A8R8G8B8, POOL_SYSTEMMEM, &system))) return false;
    bool ok = Succeeded(device->CreateTexture(uw, uh, 1, USAGE_NONE, FMT_A8R8G8B8, POOL_MANAGED, &managed));
    LockedRect rect{};
    if (ok && Succeeded(system->LockRect(0, &rect, nullptr, 0))) {
        for (int y = 0; y < h; ++y) {
            // Rows are stepped by the pitch, in bytes, on the texture's side and by w pixels on
            // the atlas side, since a locked row may be longer than its pixels.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(rect.bits) + static_cast<ptrdiff_t>(y) * rect.pitch);
            const auto* from = reinterpret_cast<const uint32_t*>(pixels) + static_cast<ptrdiff_t>(y) * w;
            for (int x = 0; x < w; ++x) row[x] = Argb(from[x]);
        }
        system->UnlockRect(0);
        Surface* src = nullptr;
        Surface* dst = nullptr;
        ok = Succeeded(system->GetSurfaceLevel(0, &src)) && Succeeded(managed->GetSurfaceLevel(0, &dst)) &&
             Succeeded(device->CopyRects(src, nullptr, 0, dst, nullptr));
        if (src) src->Release();
        if (dst) dst->Release();
    } else {
        ok = false;
    }
    // The system copy has served its purpose whether or not the upload worked. Only a complete
    // upload reaches font_, so after a failure it stays null and the next NewFrame tries again.
    system->Release();
    if (!ok) {
        if (managed) managed->Release();
        return false;
    }
    font_ = managed;
    return true;
}

// Every failure returns before ImGui::NewFrame, so false means that no ImGui frame is open and
// neither Render nor Discard is due. The font texture comes first because fetching its pixels also
// builds the atlas that the frame needs.
bool OverlayRenderer::NewFrame(float seconds) {
    Device* device = GetDevice();
    uint32_t w = 0, h = 0;
    if (!device || !BackBufferSize(device, w, h)) return false;
    ImGui::SetCurrentContext(context_);
    if (!font_ && !MakeFontTexture()) return false;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
    // ImGui needs a positive time step, so zero or a negative value counts as a sixtieth of a
    // second.
    io.DeltaTime = seconds > 0.0f ? seconds : 1.0f / 60.0f;
    ImGui::NewFrame();
    return true;
}

void OverlayRenderer::Discard() {
    ImGui::SetCurrentContext(context_);
    ImGui::EndFrame();
}

void OverlayRenderer::Render() {
    ImGui::SetCurrentContext(context_);
    // Called before the checks below, so the frame opened by NewFrame is closed even when nothing
    // can be drawn.
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    Device* device = GetDevice();
    if (!device || !data || data->CmdListsCount == 0) return;

    device->BeginScene();
    {
        // The inner block ends this object's life before EndScene, so the show's states are back
        // in place while the scene is still open.
        const ScreenDraw draw(device, static_cast<uint32_t>(data->DisplaySize.x),
                              static_cast<uint32_t>(data->DisplaySize.y));
        device->SetTexture(0, font_);
        std::vector<ScreenVertex> vertices;
        for (int n = 0; n < data->CmdListsCount; ++n) {
            const ImDrawList* list = data->CmdLists[n];
            vertices.resize(static_cast<size_t>(list->VtxBuffer.Size));
            for (int i = 0; i < list->VtxBuffer.Size; ++i) {
                const ImDrawVert& v = list->VtxBuffer[i];
                // ImGui puts pixel centres at .5; the device's are on whole numbers.
                vertices[static_cast<size_t>(i)] = ScreenVertex{v.pos.x - 0.5f, v.pos.y - 0.5f, 0.0f, 1.0f, Argb(v.col),
                                                                v.uv.x, v.uv.y};
            }
            for (const ImDrawCmd& cmd : list->CmdBuffer) {
                // Callback commands are passed over, as are commands with too few indices for one
                // triangle.
                if (cmd.UserCallback || cmd.ElemCount < 3) continue;
                // Windows that fit their content clip nothing, so the clip rectangles
                // (the device has no scissor) only decide what is left out.
                if (cmd.ClipRect.z <= cmd.ClipRect.x || cmd.ClipRect.w <= cmd.ClipRect.y) continue;
                // A command's indices count from its VtxOffset, so the vertex pointer moves by it
                // and the count shrinks to match: with 100 vertices and an offset of 60, index 0
                // means vertex 60 and 40 vertices are passed.
                const uint32_t first = cmd.VtxOffset;
                // Three indices make a triangle, so 12 elements are drawn as 4. FMT_INDEX16 relies
                // on ImDrawIdx having its default 16 bits; a build with wider indices needs
                // another format here.
                device->DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, static_cast<uint32_t>(vertices.size()) - first,
                                               cmd.ElemCount / 3, list->IdxBuffer.Data + cmd.IdxOffset, FMT_INDEX16,
                                               vertices.data() + first, sizeof(ScreenVertex));
            }
        }
    }
    device->EndScene();
}

}  // namespace zep
