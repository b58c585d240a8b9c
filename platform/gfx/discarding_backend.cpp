// DiscardingBackend: objects without pixels.
#include "platform/gfx/discarding_backend.h"

#include <vector>

#include "platform/gfx/device_checks.h"

namespace zep::gfx {

namespace {

struct Nothing final : SurfaceImpl {};

class DiscardingBackend final : public Backend {
public:
    std::vector<DisplayMode> Modes() override {
        std::vector<DisplayMode> modes;
        for (Format f : {FMT_X8R8G8B8, FMT_R5G6B5})
            for (uint32_t w : {640u, 800u, 1024u}) modes.push_back({w, w * 3 / 4, 60, f});
        return modes;
    }
    Result DesktopMode(DisplayMode* out) override {
        *out = {1024, 768, 60, FMT_X8R8G8B8};
        return RESULT_OK;
    }
    Result Identifier(AdapterIdentifier* out) override {
        *out = {"none", "Discarding device", 0, 0};
        return RESULT_OK;
    }
    Result AdapterCaps(Caps* out) override {
        *out = {};
        out->deviceType = DEVTYPE_HAL;
        out->devCaps = DEVCAPS_HWTRANSFORMANDLIGHT;
        out->maxTextureWidth = out->maxTextureHeight = 4096;
        out->maxActiveLights = kMaxLights;
        out->maxSimultaneousTextures = out->maxStreams = 1;
        out->maxPrimitiveCount = out->maxVertexIndex = 0xFFFFFF;
        return RESULT_OK;
    }
    Result Check(const CheckQuery& q) override {
        using namespace checks;
        switch (q.kind) {
        case CheckKind::DeviceType: return IsBackBufferFormat(q.format) ? RESULT_OK : ERR_NOTAVAILABLE;
        case CheckKind::DeviceFormat:
            return IsTextureFormat(q.format) || IsDepthSurfaceFormat(q.format) ? RESULT_OK : ERR_NOTAVAILABLE;
        case CheckKind::DepthStencilMatch: return IsDepthSurfaceFormat(q.depthFormat) ? RESULT_OK : ERR_NOTAVAILABLE;
        case CheckKind::MultiSample: return RESULT_OK;
        }
        return ERR_NOTAVAILABLE;
    }

    Result Open(SDL_Window*, uint32_t, PresentParameters* p, BackBuffer* out) override {
        if (p->backBufferWidth == 0) p->backBufferWidth = 640;
        if (p->backBufferHeight == 0) p->backBufferHeight = 480;
        if (p->backBufferFormat == FMT_UNKNOWN) p->backBufferFormat = FMT_X8R8G8B8;
        out->color = std::make_unique<Nothing>();
        if (p->enableAutoDepthStencil) out->depth = std::make_unique<Nothing>();
        return RESULT_OK;
    }
    void Close() override {}
    Result CooperativeLevel() override { return RESULT_OK; }
    Result Reset(PresentParameters* p, BackBuffer* out) override { return Open(nullptr, 0, p, out); }

    Result CreateTexture(const Texture&, std::unique_ptr<TextureImpl>*) override { return RESULT_OK; }
    Result CreateDepthSurface(const SurfaceDesc&, std::unique_ptr<SurfaceImpl>* out) override {
        *out = std::make_unique<Nothing>();
        return RESULT_OK;
    }
    Result CreateBuffer(BufferKind, uint32_t length, uint32_t, std::unique_ptr<BufferImpl>* out) override {
        *out = std::make_unique<MemoryBufferImpl>(length);
        return RESULT_OK;
    }
    void* MapBuffer(Buffer& buffer, uint32_t offset, uint32_t, uint32_t) override {
        return static_cast<MemoryBufferImpl*>(buffer.Impl())->bytes.data() + offset;
    }
    void UnmapBuffer(Buffer&) override {}
    void UploadLevel(Texture&, uint32_t) override {}
    Result CopyRects(const Surface&, const Surface&, const std::vector<CopyRect>&) override { return RESULT_OK; }

    void StateChanged(const DeviceState&, StateKind, uint32_t, uint32_t) override {}
    Result BindTargets(const Surface&, const Surface*) override { return RESULT_OK; }
    Result Clear(const DeviceState&, uint32_t, const Rect*, uint32_t, uint32_t, float, uint32_t) override {
        return RESULT_OK;
    }
    Result Draw(const DeviceState&, const DrawCall&) override { return RESULT_OK; }
    Result Present() override { return RESULT_OK; }
    Result ReadBack(ReadbackImage* out) override {
        out->pixels.assign(static_cast<size_t>(out->width) * out->height, 0xFF000000u);
        return RESULT_OK;
    }
};

}  // namespace

std::unique_ptr<Backend> CreateDiscardingBackend() { return std::make_unique<DiscardingBackend>(); }
std::unique_ptr<Device> CreateDiscardingDevice() { return std::make_unique<Device>(CreateDiscardingBackend()); }

}  // namespace zep::gfx
