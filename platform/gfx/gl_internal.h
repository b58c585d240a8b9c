// Inner declarations of the OpenGL backend: the backend class and what it keeps per object.
#pragma once
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/backend.h"
#include "platform/gfx/gl_program.h"

namespace zep::gfx {

// Whether the context the objects' names belong to still exists.
struct GlContextState {
    bool alive = true;
};
using GlContextPtr = std::shared_ptr<GlContextState>;

// GL upload description of a colour format.
struct GlFormat {
    GLenum internalFormat = 0;
    GLenum format = 0;
    GLenum type = 0;
    bool alphaIsOne = false;  // X formats: sampled alpha reads 1
};
// False for formats the backend does not store.
bool GlFormatOf(Format format, GlFormat* out);
GLenum GlDepthFormatOf(Format format);  // 0 when unsupported

struct GlTextureImpl final : TextureImpl {
    GlTextureImpl(GlContextPtr c, const GlFormat& f) : ctx(std::move(c)), gl(f) {}
    ~GlTextureImpl() override;
    GlContextPtr ctx;
    GlFormat gl;
    GLuint name = 0;
};

// A renderbuffer: the back buffer's colour or depth, or a depth surface.
struct GlSurfaceImpl final : SurfaceImpl {
    GlSurfaceImpl(GlContextPtr c, GLuint rb) : ctx(std::move(c)), renderbuffer(rb) {}
    ~GlSurfaceImpl() override;
    GlContextPtr ctx;
    GLuint renderbuffer = 0;
};

struct GlBufferImpl final : BufferImpl {
    GlBufferImpl(GlContextPtr c, GLuint n) : ctx(std::move(c)), name(n) {}
    ~GlBufferImpl() override;
    GlContextPtr ctx;
    GLuint name = 0;
};

inline GLuint GlName(const Texture* t) {
    auto* impl = t ? static_cast<GlTextureImpl*>(t->Impl()) : nullptr;
    return impl ? impl->name : 0;
}
inline GLuint GlName(const Buffer* b) { return b ? static_cast<GlBufferImpl*>(b->Impl())->name : 0; }
inline GLuint GlRenderbuffer(const Surface& s) {
    auto* impl = static_cast<GlSurfaceImpl*>(s.Impl());
    return impl ? impl->renderbuffer : 0;
}

class GlBackend final : public Backend {
public:
    GlBackend();
    ~GlBackend() override;

    std::vector<DisplayMode> Modes() override;
    Result DesktopMode(DisplayMode* out) override;
    Result Identifier(AdapterIdentifier* out) override;
    Result AdapterCaps(Caps* out) override;
    Result Check(const CheckQuery& query) override;

    Result Open(SDL_Window* focusWindow, uint32_t behaviorFlags, PresentParameters* params, BackBuffer* out) override;
    void Close() override;
    Result CooperativeLevel() override;
    Result Reset(PresentParameters* params, BackBuffer* out) override;

    Result CreateTexture(const Texture& texture, std::unique_ptr<TextureImpl>* out) override;
    Result CreateDepthSurface(const SurfaceDesc& desc, std::unique_ptr<SurfaceImpl>* out) override;
    Result CreateBuffer(BufferKind kind, uint32_t length, uint32_t usage, std::unique_ptr<BufferImpl>* out) override;
    void* MapBuffer(Buffer& buffer, uint32_t offset, uint32_t size, uint32_t flags) override;
    void UnmapBuffer(Buffer& buffer) override;
    void UploadLevel(Texture& texture, uint32_t level) override;
    Result CopyRects(const Surface& src, const Surface& dst, const std::vector<CopyRect>& rects) override;

    void StateChanged(const DeviceState& state, StateKind kind, uint32_t index, uint32_t sub) override;
    Result BindTargets(const Surface& color, const Surface* depth) override;
    Result Clear(const DeviceState& state, uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                 uint32_t stencil) override;
    Result Draw(const DeviceState& state, const DrawCall& call) override;
    Result Present() override;
    Result ReadBack(ReadbackImage* out) override;

private:
    // gl_adapter.cpp
    void BuildModes();
    bool StartVideo();
    bool Probe();
    // gl_device.cpp
    Result CreateBackBuffer(BackBuffer* out);
    void DestroyResolveBuffer();
    void ApplyWindowMode();
    void FillSizes(PresentParameters* params);
    GLuint ResolveBackBuffer();
    void AttachColor(GLenum target, const Surface& s);
    // gl_states.cpp
    void AllDirty();
    void ApplyFixedState(const DeviceState& s);
    void ApplyUniforms(const DeviceState& s);
    void ApplySampler(const DeviceState& s);
    void ApplyViewport(const DeviceState& s);
    // gl_draw.cpp
    void PrepareDraw(const DeviceState& s);
    void BindLayout(uint32_t fvf, GLuint buffer, uint32_t stride);

    GlContextPtr ctx_;
    bool videoStarted_ = false;
    bool probed_ = false;
    std::vector<DisplayMode> modes_;
    bool modesBuilt_ = false;
    int maxSamples_ = 0;
    int maxTextureSize_ = 2048;
    std::string renderer_;

    SDL_Window* window_ = nullptr;
    bool ownWindow_ = false;
    void* glContext_ = nullptr;
    PresentParameters params_{};

    GlProgram program_{};
    GLuint vao_ = 0;
    GLuint sampler_ = 0;
    GLuint drawFbo_ = 0;
    GLuint backFbo_ = 0;
    GLuint readFbo_ = 0;
    GLuint copyFbo_ = 0;
    GLuint resolveFbo_ = 0;
    GLuint resolveColor_ = 0;
    GLuint upVertices_ = 0, upIndices_ = 0;
    GLuint backColor_ = 0;  // the back buffer's colour renderbuffer (owned by its surface)
    bool depthBound_ = false;

    // Dirty flags: what must reach GL before the next draw.
    bool fixedDirty_ = true, uniformsDirty_ = true, transformsDirty_ = true, lightsDirty_ = true;
    bool samplerDirty_ = true, viewportDirty_ = true;
    int screenUniform_ = -1;
};

}  // namespace zep::gfx
