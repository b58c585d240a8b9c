// GlDevice: the OpenGL implementation of gfx::Device (inner header, GL types).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/gl_internal.h"
#include "platform/gfx/gl_program.h"

namespace zep::gfx {

// Declares a Device that holds everything in one object: adapter data, the SDL window and GL
// context, GL object names, and copies of the render, texture, light and stream state. State
// arrives through separate setters and a draw call names little of it, so the values have to stay
// here between calls. The dirty flags link the two sides by marking which groups of state GL has
// yet to receive.
class GlDevice final : public Device {
public:
    GlDevice();
    ~GlDevice() override;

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
    // The context alone decides this; a window or stored parameters do not make a device.
    bool HasDevice() const override { return glContext_ != nullptr; }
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
    // Vertices and indices come from the caller's memory, so the index format and vertex stride
    // are passed here, with no buffer or earlier call to supply them.
    Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minVertexIndex, uint32_t numVertices,
                                  uint32_t primCount, const void* indexData, Format indexFormat,
                                  const void* vertexData, uint32_t stride) override;

private:
    // gl_adapter.cpp
    void BuildModes();
    // gl_device.cpp
    bool Probe();
    bool StartVideo();
    // Takes no sizes or formats, so whatever it needs must be in the fields before the call.
    bool CreateBackBuffer();
    void DestroyBackBuffer();
    void ApplyWindowMode();
    Result BindTargets(GlSurface* color, GlSurface* depth);
    GLuint ResolveBackBuffer();
    // gl_states.cpp
    void ResetStates();
    void ApplyFixedState();
    void ApplyUniforms();
    void ApplySampler();
    void ApplyViewport();
    // gl_draw.cpp
    bool PrepareDraw(PrimitiveType type, uint32_t primCount);
    // The offset is an integer wide enough to become the pointer in which GL's attribute calls
    // expect a buffer offset.
    void BindLayout(GLuint buffer, uintptr_t offset, uint32_t stride);

    // Declared first and so destroyed last, after the other fields.
    GlContextPtr ctx_;
    bool videoStarted_ = false;
    bool probed_ = false;
    std::vector<DisplayMode> modes_;
    // Kept apart from modes_, since an empty list alone could not tell "not built yet" from "built
    // and found none".
    bool modesBuilt_ = false;
    int maxSamples_ = 0;
    // Nonzero from the start, so a reader that comes before any probe does not see a limit of 0.
    int maxTextureSize_ = 2048;
    std::string renderer_;

    SDL_Window* window_ = nullptr;
    // window_ looks the same whether it was created here or handed in, so ownership needs its own
    // flag; a caller's window must not be destroyed.
    bool ownWindow_ = false;
    // SDL2's context handle is itself a void pointer, so no cast is needed.
    void* glContext_ = nullptr;
    PresentParameters params_{};
    bool inScene_ = false;

    GlProgram program_{};
    // GL never generates the name 0, so 0 can mark an object not yet made. For the framebuffers
    // below, binding 0 selects the window's own framebuffer instead of failing.
    GLuint vao_ = 0;
    GLuint sampler_ = 0;
    GLuint drawFbo_ = 0;
    GLuint backFbo_ = 0;
    GLuint readFbo_ = 0;
    GLuint resolveFbo_ = 0;
    GLuint resolveColor_ = 0;
    GLuint upVertices_ = 0, upIndices_ = 0;
    uint32_t upVertexBytes_ = 0, upIndexBytes_ = 0;

    // These are plain pointers, so destroying the device object releases nothing through them; any
    // reference they stand for has to be dropped explicitly.
    GlSurface* backColor_ = nullptr;
    GlSurface* backDepth_ = nullptr;
    GlSurface* colorTarget_ = nullptr;
    GlSurface* depthTarget_ = nullptr;
    uint32_t targetWidth_ = 0, targetHeight_ = 0;

    // One slot more than the highest state number, so that number is itself a valid index: a
    // maximum of 10 would need 11 slots, 0 to 10. The array's [] does not check, so larger values
    // must be turned away first.
    std::array<uint32_t, kMaxRenderState + 1> rs_{};
    // Indexed by stage, then by state type. The stage must stay below kMaxTextureStages, while the
    // type may equal kMaxStageState.
    std::array<std::array<uint32_t, kMaxStageState + 1>, kMaxTextureStages> tss_{};
    Matrix world_{}, view_{}, projection_{};
    // The size is a literal, so valid indices are 0 to 7 whatever kMaxTextureStages is.
    std::array<Matrix, 8> texMatrix_{};
    Viewport viewport_{};
    Material material_{};
    std::array<Light, kMaxLights> lights_{};
    // Shares its index with lights_. With the switch held apart, a light can go off and on again
    // without its values being set anew.
    std::array<bool, kMaxLights> lightOn_{};
    // The braces make every entry null, so no stage starts with a texture.
    std::array<GlTexture*, kMaxTextureStages> textures_{};

    // Gives draws a vertex format even before the first SetVertexShader.
    uint32_t fvf_ = FVF_MESH;
    GlVertexBuffer* stream_ = nullptr;
    // A vertex buffer is created without a stride; it arrives with SetStreamSource and is kept
    // beside the buffer.
    uint32_t streamStride_ = 0;
    GlIndexBuffer* indices_ = nullptr;
    // Given to SetIndices and not to DrawIndexedPrimitive, so it must be remembered from one to
    // the other.
    uint32_t baseVertex_ = 0;

    // Dirty flags: what must reach GL before the next draw.
    bool fixedDirty_ = true, uniformsDirty_ = true, transformsDirty_ = true, lightsDirty_ = true;
    // All flags start true, because a new context holds GL's defaults and not the values stored
    // above; the first draw has to send everything.
    bool samplerDirty_ = true, viewportDirty_ = true;
    // GL reports -1 for a uniform it cannot find and ignores writes to it, while 0 can be a real
    // location.
    int screenUniform_ = -1;
};

}  // namespace zep::gfx
