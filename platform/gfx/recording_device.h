// RecordingDevice: a gfx::Device that records every call, for unit tests without a GPU.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gfx/device.h"

namespace zep::gfx {

// One recorded call: its name ("SetRenderState", "Texture.LockRect", ...) and its
// arguments as numbers. Objects appear as their Id() (0 for nullptr), floats as their bit
// patterns (FloatBits), matrices as 16 such words, enumerations as their values.
struct RecordedCall {
    std::string op;
    std::vector<uint32_t> args;
    // "SetRenderState 27 1": the name and the arguments in decimal, space-separated.
    std::string Text() const;
};

// Which adapter check a query comes from.
enum class CheckKind { DeviceType, DeviceFormat, DepthStencilMatch, MultiSample };

// The arguments of one adapter check. Unused fields are zero.
struct CheckQuery {
    CheckKind kind;
    Format adapterFormat;      // display / adapter format (surface format for MultiSample)
    Format format;             // back-buffer (DeviceType), checked (DeviceFormat), render-target (DepthStencilMatch)
    Format depthFormat;        // DepthStencilMatch only
    uint32_t usage;            // DeviceFormat only
    ResourceType resourceType; // DeviceFormat only
    bool windowed;             // DeviceType and MultiSample
    MultiSampleType samples;   // MultiSample only
};

class RecordingDevice : public Device {
public:
    RecordingDevice();
    ~RecordingDevice() override;

    // --- what was called ---
    const std::vector<RecordedCall>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    size_t CountOf(const std::string& op) const;
    // Calls whose name is op, in order.
    std::vector<RecordedCall> CallsOf(const std::string& op) const;
    // Every call's Text(), in order.
    std::vector<std::string> Texts() const;

    // --- what the adapter answers (set these before use) ---
    // The mode table; by default 640x480 and 800x600 at 60 Hz in X8R8G8B8 and R5G6B5.
    std::vector<DisplayMode> modes;
    DisplayMode desktopMode{1024, 768, 60, FMT_X8R8G8B8};
    AdapterIdentifier identifier{"recording", "Recording device", 0, 0};
    Caps caps{};
    // Answers every adapter check; unset, every check succeeds.
    std::function<Result(const CheckQuery&)> answerCheck;

    // --- failures on demand ---
    // What TestCooperativeLevel answers (RESULT_OK, ERR_DEVICELOST, ERR_DEVICENOTRESET).
    // A successful Reset sets it back to RESULT_OK.
    Result cooperativeLevel = RESULT_OK;
    // Calls named here (e.g. "CreateTexture", "Reset", "VertexBuffer.Lock") are
    // recorded and then fail with ERR_INVALIDCALL.
    std::set<std::string> failing;

    // --- inspection ---
    const PresentParameters& LastPresentParameters() const { return params_; }
    uint32_t RenderState(uint32_t state) const { return state <= kMaxRenderState ? renderStates_[state] : 0; }
    uint32_t StageState(uint32_t stage, uint32_t type) const;
    Texture* BoundTexture(uint32_t stage) const { return stage < kMaxTextureStages ? textures_[stage] : nullptr; }
    // Objects created and not yet destroyed (leak checks in tests).
    uint32_t LiveObjects() const;

    // --- Device ---
    uint32_t GetAdapterCount() override;
    Result GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* id) override;
    uint32_t GetAdapterModeCount(uint32_t adapter) override;
    Result EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode* out) override;
    Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out) override;
    Result CheckDeviceType(uint32_t adapter, DeviceType type, Format displayFormat, Format backBufferFormat,
                           bool windowed) override;
    Result CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                             ResourceType rtype, Format checkFormat) override;
    Result CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat,
                                  Format renderTargetFormat, Format depthStencilFormat) override;
    Result CheckDeviceMultiSampleType(uint32_t adapter, DeviceType type, Format surfaceFormat, bool windowed,
                                      MultiSampleType samples) override;
    Result GetAdapterCaps(uint32_t adapter, DeviceType type, Caps* caps) override;

    Result CreateDevice(uint32_t adapter, DeviceType type, SDL_Window* focusWindow, uint32_t behaviorFlags,
                        PresentParameters* params) override;
    void ReleaseDevice() override;
    bool HasDevice() const override { return created_; }
    Result TestCooperativeLevel() override;
    Result Reset(PresentParameters* params) override;
    Result GetDeviceCaps(Caps* caps) override;

    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                 uint32_t stencil) override;
    Result Present() override;
    Result ReadBackBuffer(ReadbackImage* out) override;

    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                         Pool pool, Texture** out) override;
    Result CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, MultiSampleType samples,
                                     Surface** out) override;
    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                              VertexBuffer** out) override;
    Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                             IndexBuffer** out) override;
    Result CopyRects(Surface* src, const Rect* srcRects, uint32_t count, Surface* dst,
                     const Point* dstPoints) override;

    Result GetRenderTarget(Surface** out) override;
    Result GetDepthStencilSurface(Surface** out) override;
    Result SetRenderTarget(Surface* color, Surface* depth) override;

    Result SetRenderState(RenderStateType state, uint32_t value) override;
    Result GetRenderState(RenderStateType state, uint32_t* value) override;
    Result SetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t value) override;
    Result GetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t* value) override;
    Result SetTransform(TransformStateType type, const Matrix* m) override;
    Result GetTransform(TransformStateType type, Matrix* m) override;
    Result SetViewport(const Viewport* vp) override;
    Result GetViewport(Viewport* vp) override;
    Result SetMaterial(const Material* m) override;
    Result SetLight(uint32_t index, const Light* light) override;
    Result LightEnable(uint32_t index, bool enable) override;
    Result SetTexture(uint32_t stage, Texture* texture) override;

    Result SetVertexShader(uint32_t fvf) override;
    Result SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t stride) override;
    Result SetIndices(IndexBuffer* ib, uint32_t baseVertexIndex) override;
    Result DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                                uint32_t primCount) override;
    Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minVertexIndex, uint32_t numVertices,
                                  uint32_t primCount, const void* indexData, Format indexFormat,
                                  const void* vertexData, uint32_t stride) override;

    // Used by the device's objects to record their own calls.
    Result Record(const std::string& op, std::vector<uint32_t> args);
    uint32_t NextId() { return ++lastId_; }
    void ObjectCreated() { ++live_; }
    void ObjectDestroyed() { --live_; }

    struct Shared;  // state the device's objects keep after the device is gone

private:
    void SetBackBuffer(uint32_t width, uint32_t height, Format format);
    void DropTargets();

    std::vector<RecordedCall> calls_;
    PresentParameters params_{};
    bool created_ = false;
    bool inScene_ = false;
    uint32_t lastId_ = 0;
    int64_t live_ = 0;
    std::array<uint32_t, kMaxRenderState + 1> renderStates_{};
    std::array<std::array<uint32_t, kMaxStageState + 1>, kMaxTextureStages> stageStates_{};
    std::array<Texture*, kMaxTextureStages> textures_{};
    Matrix world_ = kIdentityMatrix, view_ = kIdentityMatrix, projection_ = kIdentityMatrix;
    std::array<Matrix, 8> textureTransforms_{};
    Viewport viewport_{0, 0, 0, 0, 0.0f, 1.0f};
    Surface* backBuffer_ = nullptr;
    Surface* autoDepth_ = nullptr;
    Surface* colorTarget_ = nullptr;
    Surface* depthTarget_ = nullptr;
    VertexBuffer* stream_ = nullptr;
    IndexBuffer* indices_ = nullptr;
    std::shared_ptr<Shared> shared_;
};

}  // namespace zep::gfx
