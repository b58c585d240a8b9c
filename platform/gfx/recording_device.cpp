// RecordingDevice: records calls, keeps textures and buffers in memory so locks work.
#include "platform/gfx/recording_device.h"

#include <cstring>
#include <utility>

#include "platform/gfx/format_info.h"
#include "platform/gfx/recording_objects.h"

namespace zep::gfx {

namespace {

using namespace recording;

// Swaps a held reference for another (either may be nullptr).
template <typename T>
void Hold(T*& slot, T* next) {
    if (next) next->AddRef();
    if (slot) slot->Release();
    slot = next;
}

void PushMatrix(std::vector<uint32_t>& args, const Matrix& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) args.push_back(FloatBits(m.m[r][c]));
}

void PushColor(std::vector<uint32_t>& args, const ColorValue& c) {
    for (float f : {c.r, c.g, c.b, c.a}) args.push_back(FloatBits(f));
}

}  // namespace

std::string RecordedCall::Text() const {
    std::string s = op;
    for (uint32_t a : args) {
        s += ' ';
        s += std::to_string(a);
    }
    return s;
}

RecordingDevice::RecordingDevice() : shared_(std::make_shared<Shared>()) {
    shared_->device = this;
    for (Format f : {FMT_X8R8G8B8, FMT_R5G6B5}) {
        modes.push_back({640, 480, 60, f});
        modes.push_back({800, 600, 60, f});
    }
    caps.deviceType = DEVTYPE_HAL;
    caps.devCaps = DEVCAPS_HWTRANSFORMANDLIGHT;
    caps.maxTextureWidth = 2048;
    caps.maxTextureHeight = 2048;
    caps.maxActiveLights = kMaxLights;
    caps.maxSimultaneousTextures = 1;
    caps.maxStreams = 1;
    caps.maxPrimitiveCount = 0xFFFFF;
    caps.maxVertexIndex = 0xFFFFF;
}

RecordingDevice::~RecordingDevice() {
    ReleaseDevice();
    shared_->device = nullptr;
}

Result RecordingDevice::Record(const std::string& op, std::vector<uint32_t> args) {
    calls_.push_back({op, std::move(args)});
    return failing.count(op) ? ERR_INVALIDCALL : RESULT_OK;
}

size_t RecordingDevice::CountOf(const std::string& op) const {
    size_t n = 0;
    for (const RecordedCall& c : calls_) n += c.op == op;
    return n;
}

std::vector<RecordedCall> RecordingDevice::CallsOf(const std::string& op) const {
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : calls_)
        if (c.op == op) out.push_back(c);
    return out;
}

std::vector<std::string> RecordingDevice::Texts() const {
    std::vector<std::string> out;
    for (const RecordedCall& c : calls_) out.push_back(c.Text());
    return out;
}

uint32_t RecordingDevice::StageState(uint32_t stage, uint32_t type) const {
    if (stage >= kMaxTextureStages || type > kMaxStageState) return 0;
    return stageStates_[stage][type];
}

uint32_t RecordingDevice::LiveObjects() const { return static_cast<uint32_t>(live_); }

// --- adapter ---------------------------------------------------------------------------

uint32_t RecordingDevice::GetAdapterCount() {
    Record("GetAdapterCount", {});
    return 1;
}

Result RecordingDevice::GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* id) {
    Result r = Record("GetAdapterIdentifier", {adapter, flags});
    if (Failed(r)) return r;
    if (adapter != 0 || !id) return ERR_INVALIDCALL;
    *id = identifier;
    return RESULT_OK;
}

uint32_t RecordingDevice::GetAdapterModeCount(uint32_t adapter) {
    Record("GetAdapterModeCount", {adapter});
    return adapter == 0 ? static_cast<uint32_t>(modes.size()) : 0;
}

Result RecordingDevice::EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode* out) {
    Result r = Record("EnumAdapterModes", {adapter, mode});
    if (Failed(r)) return r;
    if (adapter != 0 || mode >= modes.size() || !out) return ERR_INVALIDCALL;
    *out = modes[mode];
    return RESULT_OK;
}

Result RecordingDevice::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out) {
    Result r = Record("GetAdapterDisplayMode", {adapter});
    if (Failed(r)) return r;
    if (adapter != 0 || !out) return ERR_INVALIDCALL;
    *out = desktopMode;
    return RESULT_OK;
}

Result RecordingDevice::CheckDeviceType(uint32_t adapter, DeviceType type, Format displayFormat,
                                        Format backBufferFormat, bool windowed) {
    Result r = Record("CheckDeviceType", {adapter, type, displayFormat, backBufferFormat, windowed});
    if (Failed(r) || !answerCheck) return r;
    return answerCheck({CheckKind::DeviceType, displayFormat, backBufferFormat, FMT_UNKNOWN, 0,
                        static_cast<ResourceType>(0), windowed, MULTISAMPLE_NONE});
}

Result RecordingDevice::CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                                          ResourceType rtype, Format checkFormat) {
    Result r = Record("CheckDeviceFormat", {adapter, type, adapterFormat, usage, rtype, checkFormat});
    if (Failed(r) || !answerCheck) return r;
    return answerCheck({CheckKind::DeviceFormat, adapterFormat, checkFormat, FMT_UNKNOWN, usage, rtype, false,
                        MULTISAMPLE_NONE});
}

Result RecordingDevice::CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat,
                                               Format renderTargetFormat, Format depthStencilFormat) {
    Result r = Record("CheckDepthStencilMatch", {adapter, type, adapterFormat, renderTargetFormat, depthStencilFormat});
    if (Failed(r) || !answerCheck) return r;
    return answerCheck({CheckKind::DepthStencilMatch, adapterFormat, renderTargetFormat, depthStencilFormat, 0,
                        static_cast<ResourceType>(0), false, MULTISAMPLE_NONE});
}

Result RecordingDevice::CheckDeviceMultiSampleType(uint32_t adapter, DeviceType type, Format surfaceFormat,
                                                   bool windowed, MultiSampleType samples) {
    Result r = Record("CheckDeviceMultiSampleType", {adapter, type, surfaceFormat, windowed, samples});
    if (Failed(r) || !answerCheck) return r;
    return answerCheck({CheckKind::MultiSample, surfaceFormat, FMT_UNKNOWN, FMT_UNKNOWN, 0,
                        static_cast<ResourceType>(0), windowed, samples});
}

Result RecordingDevice::GetAdapterCaps(uint32_t adapter, DeviceType type, Caps* out) {
    Result r = Record("GetAdapterCaps", {adapter, type});
    if (Failed(r)) return r;
    if (adapter != 0 || !out) return ERR_INVALIDCALL;
    *out = caps;
    return RESULT_OK;
}

// --- lifetime --------------------------------------------------------------------------

void RecordingDevice::SetBackBuffer(uint32_t width, uint32_t height, Format format) {
    DropTargets();
    backBuffer_ = new RecSurface(shared_, width, height, format, USAGE_RENDERTARGET, POOL_DEFAULT,
                                 params_.multiSampleType);
    if (params_.enableAutoDepthStencil)
        autoDepth_ = new RecSurface(shared_, width, height, params_.autoDepthStencilFormat, USAGE_DEPTHSTENCIL,
                                    POOL_DEFAULT, params_.multiSampleType);
    Hold(colorTarget_, backBuffer_);
    Hold(depthTarget_, autoDepth_);
    viewport_ = {0, 0, width, height, 0.0f, 1.0f};
}

void RecordingDevice::DropTargets() {
    for (Texture*& t : textures_) SafeRelease(t);
    SafeRelease(stream_);
    SafeRelease(indices_);
    SafeRelease(colorTarget_);
    SafeRelease(depthTarget_);
    SafeRelease(backBuffer_);
    SafeRelease(autoDepth_);
}

Result RecordingDevice::CreateDevice(uint32_t adapter, DeviceType type, SDL_Window* focusWindow,
                                     uint32_t behaviorFlags, PresentParameters* params) {
    PresentParameters p = params ? *params : PresentParameters{};
    Result r = Record("CreateDevice", {adapter, type, focusWindow != nullptr, behaviorFlags, p.backBufferWidth,
                                       p.backBufferHeight, p.backBufferFormat, p.multiSampleType, p.windowed,
                                       p.enableAutoDepthStencil, p.autoDepthStencilFormat, p.presentationInterval});
    if (Failed(r)) return r;
    if (adapter != 0 || !params || created_) return ERR_INVALIDCALL;
    if (params->backBufferWidth == 0) params->backBufferWidth = 640;
    if (params->backBufferHeight == 0) params->backBufferHeight = 480;
    params_ = *params;
    created_ = true;
    cooperativeLevel = RESULT_OK;
    SetBackBuffer(params_.backBufferWidth, params_.backBufferHeight, params_.backBufferFormat);
    return RESULT_OK;
}

void RecordingDevice::ReleaseDevice() {
    if (!created_) return;
    Record("ReleaseDevice", {});
    DropTargets();
    created_ = false;
}

Result RecordingDevice::TestCooperativeLevel() {
    Result r = Record("TestCooperativeLevel", {});
    if (Failed(r)) return r;
    return created_ ? cooperativeLevel : ERR_INVALIDCALL;
}

Result RecordingDevice::Reset(PresentParameters* params) {
    PresentParameters p = params ? *params : PresentParameters{};
    Result r = Record("Reset", {p.backBufferWidth, p.backBufferHeight, p.backBufferFormat, p.multiSampleType,
                                p.windowed, p.enableAutoDepthStencil, p.autoDepthStencilFormat});
    if (Failed(r)) return r;
    if (!created_ || !params || cooperativeLevel == ERR_DEVICELOST) return ERR_INVALIDCALL;
    if (params->backBufferWidth == 0) params->backBufferWidth = params_.backBufferWidth;
    if (params->backBufferHeight == 0) params->backBufferHeight = params_.backBufferHeight;
    params_ = *params;
    renderStates_ = {};
    stageStates_ = {};
    SetBackBuffer(params_.backBufferWidth, params_.backBufferHeight, params_.backBufferFormat);
    cooperativeLevel = RESULT_OK;
    return RESULT_OK;
}

Result RecordingDevice::GetDeviceCaps(Caps* out) {
    Result r = Record("GetDeviceCaps", {});
    if (Failed(r)) return r;
    if (!created_ || !out) return ERR_INVALIDCALL;
    *out = caps;
    return RESULT_OK;
}

// --- frame -----------------------------------------------------------------------------

Result RecordingDevice::BeginScene() {
    Result r = Record("BeginScene", {});
    if (Failed(r)) return r;
    if (!created_ || inScene_) return ERR_INVALIDCALL;
    inScene_ = true;
    return RESULT_OK;
}

Result RecordingDevice::EndScene() {
    Result r = Record("EndScene", {});
    if (Failed(r)) return r;
    if (!inScene_) return ERR_INVALIDCALL;
    inScene_ = false;
    return RESULT_OK;
}

Result RecordingDevice::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                              uint32_t stencil) {
    std::vector<uint32_t> args{count, flags, color, FloatBits(z), stencil};
    for (uint32_t i = 0; rects && i < count; ++i)
        for (int32_t v : {rects[i].left, rects[i].top, rects[i].right, rects[i].bottom})
            args.push_back(static_cast<uint32_t>(v));
    Result r = Record("Clear", std::move(args));
    if (Failed(r)) return r;
    return created_ ? RESULT_OK : ERR_INVALIDCALL;
}

Result RecordingDevice::Present() {
    Result r = Record("Present", {});
    if (Failed(r)) return r;
    if (!created_) return ERR_INVALIDCALL;
    return cooperativeLevel == RESULT_OK ? RESULT_OK : ERR_DEVICELOST;
}

Result RecordingDevice::ReadBackBuffer(ReadbackImage* out) {
    Result r = Record("ReadBackBuffer", {});
    if (Failed(r)) return r;
    if (!created_ || !out) return ERR_INVALIDCALL;
    out->width = params_.backBufferWidth;
    out->height = params_.backBufferHeight;
    out->pixels.assign(static_cast<size_t>(out->width) * out->height, 0);
    return RESULT_OK;
}

// --- resources -------------------------------------------------------------------------

Result RecordingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                      Format format, Pool pool, Texture** out) {
    Result r = Record("CreateTexture", {width, height, levels, usage, format, pool});
    if (Failed(r)) return r;
    if (!created_ || !out || width == 0 || height == 0 || BytesPerPixel(format) == 0 || IsDepthFormat(format))
        return ERR_INVALIDCALL;
    uint32_t full = FullMipLevels(width, height);
    if (levels == 0 || levels > full) levels = full;
    *out = new RecTexture(shared_, width, height, levels, usage, format, pool);
    return RESULT_OK;
}

Result RecordingDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                                  MultiSampleType samples, Surface** out) {
    Result r = Record("CreateDepthStencilSurface", {width, height, format, samples});
    if (Failed(r)) return r;
    if (!created_ || !out || width == 0 || height == 0 || !IsDepthFormat(format)) return ERR_INVALIDCALL;
    *out = new RecSurface(shared_, width, height, format, USAGE_DEPTHSTENCIL, POOL_DEFAULT, samples);
    return RESULT_OK;
}

Result RecordingDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                           VertexBuffer** out) {
    Result r = Record("CreateVertexBuffer", {length, usage, fvf, pool});
    if (Failed(r)) return r;
    if (!created_ || !out || length == 0) return ERR_INVALIDCALL;
    *out = new RecVertexBuffer(shared_, length, usage, fvf, pool);
    return RESULT_OK;
}

Result RecordingDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                          IndexBuffer** out) {
    Result r = Record("CreateIndexBuffer", {length, usage, format, pool});
    if (Failed(r)) return r;
    if (!created_ || !out || length == 0 || (format != FMT_INDEX16 && format != FMT_INDEX32))
        return ERR_INVALIDCALL;
    *out = new RecIndexBuffer(shared_, length, usage, format, pool);
    return RESULT_OK;
}

Result RecordingDevice::CopyRects(Surface* src, const Rect* srcRects, uint32_t count, Surface* dst,
                                  const Point* dstPoints) {
    Result r = Record("CopyRects", {IdOf(src), count, IdOf(dst)});
    if (Failed(r)) return r;
    if (!created_ || !src || !dst || src == dst) return ERR_INVALIDCALL;
    auto* s = static_cast<RecSurface*>(src);
    auto* d = static_cast<RecSurface*>(dst);
    SurfaceDesc sd, dd;
    s->GetDesc(&sd);
    d->GetDesc(&dd);
    if (sd.format != dd.format) return ERR_INVALIDCALL;
    Plane* sp = s->Memory();
    Plane* dp = d->Memory();
    uint32_t bpp = BytesPerPixel(sd.format);
    Rect whole{0, 0, static_cast<int32_t>(sd.width), static_cast<int32_t>(sd.height)};
    uint32_t n = srcRects ? count : 1;
    for (uint32_t i = 0; i < n; ++i) {
        const Rect& sr = srcRects ? srcRects[i] : whole;
        Point at = dstPoints ? dstPoints[i] : Point{sr.left, sr.top};
        int64_t w = int64_t{sr.right} - sr.left, h = int64_t{sr.bottom} - sr.top;
        if (sr.left < 0 || sr.top < 0 || w <= 0 || h <= 0 || sr.right > static_cast<int64_t>(sd.width) ||
            sr.bottom > static_cast<int64_t>(sd.height) || at.x < 0 || at.y < 0 ||
            at.x + w > static_cast<int64_t>(dd.width) || at.y + h > static_cast<int64_t>(dd.height))
            return ERR_INVALIDCALL;
        for (int64_t y = 0; y < h; ++y)
            std::memcpy(dp->bytes.data() + (at.y + y) * dp->pitch + static_cast<size_t>(at.x) * bpp,
                        sp->bytes.data() + (sr.top + y) * sp->pitch + static_cast<size_t>(sr.left) * bpp,
                        static_cast<size_t>(w) * bpp);
    }
    return RESULT_OK;
}

// --- targets ---------------------------------------------------------------------------

Result RecordingDevice::GetRenderTarget(Surface** out) {
    Result r = Record("GetRenderTarget", {});
    if (Failed(r)) return r;
    if (!created_ || !out || !colorTarget_) return ERR_INVALIDCALL;
    colorTarget_->AddRef();
    *out = colorTarget_;
    return RESULT_OK;
}

Result RecordingDevice::GetDepthStencilSurface(Surface** out) {
    Result r = Record("GetDepthStencilSurface", {});
    if (Failed(r)) return r;
    if (!created_ || !out) return ERR_INVALIDCALL;
    *out = depthTarget_;
    if (!depthTarget_) return ERR_NOTFOUND;
    depthTarget_->AddRef();
    return RESULT_OK;
}

Result RecordingDevice::SetRenderTarget(Surface* color, Surface* depth) {
    Result r = Record("SetRenderTarget", {IdOf(color), IdOf(depth)});
    if (Failed(r)) return r;
    if (!created_) return ERR_INVALIDCALL;
    if (color) {
        SurfaceDesc d;
        color->GetDesc(&d);
        if (!(d.usage & USAGE_RENDERTARGET)) return ERR_INVALIDCALL;
        Hold(colorTarget_, color);
    }
    Hold(depthTarget_, depth);
    SurfaceDesc d;
    colorTarget_->GetDesc(&d);
    viewport_ = {0, 0, d.width, d.height, 0.0f, 1.0f};
    return RESULT_OK;
}

// --- states ----------------------------------------------------------------------------

Result RecordingDevice::SetRenderState(RenderStateType state, uint32_t value) {
    Result r = Record("SetRenderState", {state, value});
    if (Failed(r)) return r;
    if (state > kMaxRenderState) return ERR_INVALIDCALL;
    renderStates_[state] = value;
    return RESULT_OK;
}

Result RecordingDevice::GetRenderState(RenderStateType state, uint32_t* value) {
    if (state > kMaxRenderState || !value) return ERR_INVALIDCALL;
    *value = renderStates_[state];
    return RESULT_OK;
}

Result RecordingDevice::SetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t value) {
    Result r = Record("SetTextureStageState", {stage, type, value});
    if (Failed(r)) return r;
    if (stage >= kMaxTextureStages || type > kMaxStageState) return ERR_INVALIDCALL;
    stageStates_[stage][type] = value;
    return RESULT_OK;
}

Result RecordingDevice::GetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t* value) {
    if (stage >= kMaxTextureStages || type > kMaxStageState || !value) return ERR_INVALIDCALL;
    *value = stageStates_[stage][type];
    return RESULT_OK;
}

namespace {
Matrix* TransformSlot(TransformStateType type, Matrix& world, Matrix& view, Matrix& projection,
                      std::array<Matrix, 8>& texture) {
    if (type == TS_WORLD) return &world;
    if (type == TS_VIEW) return &view;
    if (type == TS_PROJECTION) return &projection;
    if (type >= TS_TEXTURE0 && type <= TS_TEXTURE7) return &texture[type - TS_TEXTURE0];
    return nullptr;
}
}  // namespace

Result RecordingDevice::SetTransform(TransformStateType type, const Matrix* m) {
    std::vector<uint32_t> args{type};
    if (m) PushMatrix(args, *m);
    Result r = Record("SetTransform", std::move(args));
    if (Failed(r)) return r;
    Matrix* slot = TransformSlot(type, world_, view_, projection_, textureTransforms_);
    if (!slot || !m) return ERR_INVALIDCALL;
    *slot = *m;
    return RESULT_OK;
}

Result RecordingDevice::GetTransform(TransformStateType type, Matrix* m) {
    Matrix* slot = TransformSlot(type, world_, view_, projection_, textureTransforms_);
    if (!slot || !m) return ERR_INVALIDCALL;
    *m = *slot;
    return RESULT_OK;
}

Result RecordingDevice::SetViewport(const Viewport* vp) {
    Result r = Record("SetViewport", vp ? std::vector<uint32_t>{vp->x, vp->y, vp->width, vp->height,
                                                                 FloatBits(vp->minZ), FloatBits(vp->maxZ)}
                                        : std::vector<uint32_t>{});
    if (Failed(r)) return r;
    if (!vp) return ERR_INVALIDCALL;
    viewport_ = *vp;
    return RESULT_OK;
}

Result RecordingDevice::GetViewport(Viewport* vp) {
    if (!vp) return ERR_INVALIDCALL;
    *vp = viewport_;
    return RESULT_OK;
}

Result RecordingDevice::SetMaterial(const Material* m) {
    std::vector<uint32_t> args;
    if (m) {
        PushColor(args, m->diffuse);
        PushColor(args, m->ambient);
        PushColor(args, m->specular);
        PushColor(args, m->emissive);
        args.push_back(FloatBits(m->power));
    }
    Result r = Record("SetMaterial", std::move(args));
    if (Failed(r)) return r;
    return m ? RESULT_OK : ERR_INVALIDCALL;
}

Result RecordingDevice::SetLight(uint32_t index, const Light* light) {
    std::vector<uint32_t> args{index};
    if (light) {
        uint32_t words[sizeof(Light) / 4];
        std::memcpy(words, light, sizeof words);
        args.insert(args.end(), std::begin(words), std::end(words));
    }
    Result r = Record("SetLight", std::move(args));
    if (Failed(r)) return r;
    return light && index < kMaxLights ? RESULT_OK : ERR_INVALIDCALL;
}

Result RecordingDevice::LightEnable(uint32_t index, bool enable) {
    Result r = Record("LightEnable", {index, enable});
    if (Failed(r)) return r;
    return index < kMaxLights ? RESULT_OK : ERR_INVALIDCALL;
}

Result RecordingDevice::SetTexture(uint32_t stage, Texture* texture) {
    Result r = Record("SetTexture", {stage, IdOf(texture)});
    if (Failed(r)) return r;
    if (stage >= kMaxTextureStages) return ERR_INVALIDCALL;
    Hold(textures_[stage], texture);
    return RESULT_OK;
}

// --- drawing ---------------------------------------------------------------------------

Result RecordingDevice::SetVertexShader(uint32_t fvf) {
    Result r = Record("SetVertexShader", {fvf});
    if (Failed(r)) return r;
    return fvf == FVF_MESH || fvf == FVF_SCREEN ? RESULT_OK : ERR_INVALIDCALL;
}

Result RecordingDevice::SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t stride) {
    Result r = Record("SetStreamSource", {stream, IdOf(vb), stride});
    if (Failed(r)) return r;
    if (stream != 0) return ERR_INVALIDCALL;
    Hold(stream_, vb);
    return RESULT_OK;
}

Result RecordingDevice::SetIndices(IndexBuffer* ib, uint32_t baseVertexIndex) {
    Result r = Record("SetIndices", {IdOf(ib), baseVertexIndex});
    if (Failed(r)) return r;
    Hold(indices_, ib);
    return RESULT_OK;
}

Result RecordingDevice::DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                             uint32_t startIndex, uint32_t primCount) {
    Result r = Record("DrawIndexedPrimitive", {type, minIndex, numVertices, startIndex, primCount});
    if (Failed(r)) return r;
    if (!created_ || !stream_ || !indices_) return ERR_INVALIDCALL;
    return RESULT_OK;
}

Result RecordingDevice::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minVertexIndex, uint32_t numVertices,
                                               uint32_t primCount, const void* indexData, Format indexFormat,
                                               const void* vertexData, uint32_t stride) {
    Result r = Record("DrawIndexedPrimitiveUP", {type, minVertexIndex, numVertices, primCount, indexFormat, stride});
    if (Failed(r)) return r;
    if (!created_ || !indexData || !vertexData) return ERR_INVALIDCALL;
    SafeRelease(stream_);
    SafeRelease(indices_);
    return RESULT_OK;
}

}  // namespace zep::gfx
