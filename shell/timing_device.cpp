// The timing device: forwards every call to the real device and measures it.
#include "shell/timing_device.h"

#include <chrono>

#include "platform/gfx/gl_device.h"
#include "render/display.h"

namespace zep {

namespace {
double deviceSeconds = 0.0;

// Adds the lifetime of the object to the device time.
class Timer {
public:
    Timer() : start_(std::chrono::steady_clock::now()) {}
    ~Timer() { deviceSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

private:
    std::chrono::steady_clock::time_point start_;
};

using namespace gfx;

class TimingDevice final : public Device {
public:
    explicit TimingDevice(std::unique_ptr<Device> inner) : inner_(std::move(inner)) {}

    uint32_t GetAdapterCount() override { Timer t; return inner_->GetAdapterCount(); }
    Result GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* id) override { Timer t; return inner_->GetAdapterIdentifier(adapter, flags, id); }
    uint32_t GetAdapterModeCount(uint32_t adapter) override { Timer t; return inner_->GetAdapterModeCount(adapter); }
    Result EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode* out) override { Timer t; return inner_->EnumAdapterModes(adapter, mode, out); }
    Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out) override { Timer t; return inner_->GetAdapterDisplayMode(adapter, out); }
    Result CheckDeviceType(uint32_t adapter, DeviceType type, Format displayFormat, Format backBufferFormat, bool windowed) override { Timer t; return inner_->CheckDeviceType(adapter, type, displayFormat, backBufferFormat, windowed); }
    Result CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage, ResourceType rtype, Format checkFormat) override { Timer t; return inner_->CheckDeviceFormat(adapter, type, adapterFormat, usage, rtype, checkFormat); }
    Result CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat, Format renderTargetFormat, Format depthStencilFormat) override { Timer t; return inner_->CheckDepthStencilMatch(adapter, type, adapterFormat, renderTargetFormat, depthStencilFormat); }
    Result CheckDeviceMultiSampleType(uint32_t adapter, DeviceType type, Format surfaceFormat, bool windowed, MultiSampleType samples) override { Timer t; return inner_->CheckDeviceMultiSampleType(adapter, type, surfaceFormat, windowed, samples); }
    Result GetAdapterCaps(uint32_t adapter, DeviceType type, Caps* caps) override { Timer t; return inner_->GetAdapterCaps(adapter, type, caps); }
    Result CreateDevice(uint32_t adapter, DeviceType type, SDL_Window* focusWindow, uint32_t behaviorFlags, PresentParameters* params) override { Timer t; return inner_->CreateDevice(adapter, type, focusWindow, behaviorFlags, params); }
    void ReleaseDevice() override { Timer t; inner_->ReleaseDevice(); }
    bool HasDevice() const override { return inner_->HasDevice(); }
    Result TestCooperativeLevel() override { Timer t; return inner_->TestCooperativeLevel(); }
    Result Reset(PresentParameters* params) override { Timer t; return inner_->Reset(params); }
    Result GetDeviceCaps(Caps* caps) override { Timer t; return inner_->GetDeviceCaps(caps); }
    Result BeginScene() override { Timer t; return inner_->BeginScene(); }
    Result EndScene() override { Timer t; return inner_->EndScene(); }
    Result Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil) override { Timer t; return inner_->Clear(count, rects, flags, color, z, stencil); }
    Result Present() override { Timer t; return inner_->Present(); }
    Result ReadBackBuffer(ReadbackImage* out) override { Timer t; return inner_->ReadBackBuffer(out); }
    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool, Texture** out) override { Timer t; return inner_->CreateTexture(width, height, levels, usage, format, pool, out); }
    Result CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, MultiSampleType samples, Surface** out) override { Timer t; return inner_->CreateDepthStencilSurface(width, height, format, samples, out); }
    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool, VertexBuffer** out) override { Timer t; return inner_->CreateVertexBuffer(length, usage, fvf, pool, out); }
    Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool, IndexBuffer** out) override { Timer t; return inner_->CreateIndexBuffer(length, usage, format, pool, out); }
    Result CopyRects(Surface* src, const Rect* srcRects, uint32_t count, Surface* dst, const Point* dstPoints) override { Timer t; return inner_->CopyRects(src, srcRects, count, dst, dstPoints); }
    Result GetRenderTarget(Surface** out) override { Timer t; return inner_->GetRenderTarget(out); }
    Result GetDepthStencilSurface(Surface** out) override { Timer t; return inner_->GetDepthStencilSurface(out); }
    Result SetRenderTarget(Surface* color, Surface* depth) override { Timer t; return inner_->SetRenderTarget(color, depth); }
    Result SetRenderState(RenderStateType state, uint32_t value) override { Timer t; return inner_->SetRenderState(state, value); }
    Result GetRenderState(RenderStateType state, uint32_t* value) override { Timer t; return inner_->GetRenderState(state, value); }
    Result SetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t value) override { Timer t; return inner_->SetTextureStageState(stage, type, value); }
    Result GetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t* value) override { Timer t; return inner_->GetTextureStageState(stage, type, value); }
    Result SetTransform(TransformStateType type, const Matrix* m) override { Timer t; return inner_->SetTransform(type, m); }
    Result GetTransform(TransformStateType type, Matrix* m) override { Timer t; return inner_->GetTransform(type, m); }
    Result SetViewport(const Viewport* vp) override { Timer t; return inner_->SetViewport(vp); }
    Result GetViewport(Viewport* vp) override { Timer t; return inner_->GetViewport(vp); }
    Result SetMaterial(const Material* m) override { Timer t; return inner_->SetMaterial(m); }
    Result SetLight(uint32_t index, const Light* light) override { Timer t; return inner_->SetLight(index, light); }
    Result LightEnable(uint32_t index, bool enable) override { Timer t; return inner_->LightEnable(index, enable); }
    Result SetTexture(uint32_t stage, Texture* texture) override { Timer t; return inner_->SetTexture(stage, texture); }
    Result SetVertexShader(uint32_t fvf) override { Timer t; return inner_->SetVertexShader(fvf); }
    Result SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t stride) override { Timer t; return inner_->SetStreamSource(stream, vb, stride); }
    Result SetIndices(IndexBuffer* ib, uint32_t baseVertexIndex) override { Timer t; return inner_->SetIndices(ib, baseVertexIndex); }
    Result DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex, uint32_t primCount) override { Timer t; return inner_->DrawIndexedPrimitive(type, minIndex, numVertices, startIndex, primCount); }
    Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minVertexIndex, uint32_t numVertices, uint32_t primCount, const void* indexData, Format indexFormat, const void* vertexData, uint32_t stride) override { Timer t; return inner_->DrawIndexedPrimitiveUP(type, minVertexIndex, numVertices, primCount, indexData, indexFormat, vertexData, stride); }
private:
    std::unique_ptr<Device> inner_;
};

std::unique_ptr<Device> MakeTimedGlDevice() { return std::make_unique<TimingDevice>(CreateGlDevice()); }
}  // namespace

double DeviceSeconds() { return deviceSeconds; }

void InstallGlDevice() {
    SetDeviceFactory([]() -> std::unique_ptr<Device> { return CreateGlDevice(); });
}

void InstallTimingDevice() {
    deviceSeconds = 0.0;
    SetDeviceFactory(MakeTimedGlDevice);
}

}  // namespace zep
