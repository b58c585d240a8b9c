// GlDevice: context and back buffer, frames, presenting and render targets.
#include "platform/gfx/gl_device.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/gfx/format_info.h"
#include "platform/gfx/gl_device_impl.h"
#include "platform/gfx/present_fit.h"

namespace zep::gfx {

std::unique_ptr<Device> CreateGlDevice() { return std::make_unique<GlDevice>(); }

namespace {

GLenum BackBufferInternal(Format f) { return f == FMT_R5G6B5 ? GL_RGB565 : GL_RGBA8; }

template <typename T>
void Hold(T*& slot, T* next) {
    if (next) next->AddRef();
    if (slot) slot->Release();
    slot = next;
}

void SetContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
}

}  // namespace

GlDevice::GlDevice() : ctx_(std::make_shared<GlContextState>()) {}

GlDevice::~GlDevice() {
    ReleaseDevice();
}

// SDL video and the GL library are started once and kept for the life of the process:
// loading the driver again for every device is slow, and the driver leaves allocations
// behind each time it is unloaded.
bool GlDevice::StartVideo() {
    if (videoStarted_) return true;
    static const bool started = [] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "gfx: SDL video: %s\n", SDL_GetError());
            return false;
        }
        if (SDL_GL_LoadLibrary(nullptr) != 0) std::fprintf(stderr, "gfx: GL library: %s\n", SDL_GetError());
        return true;
    }();
    videoStarted_ = started;
    return started;
}

// Reads the GL limits the adapter answers depend on, from a short-lived hidden context
// when no device exists yet.
bool GlDevice::Probe() {
    if (probed_) return true;
    if (!StartVideo()) return false;
    SDL_Window* w = nullptr;
    SDL_GLContext c = nullptr;
    if (!glContext_) {
        SetContextAttributes();
        w = SDL_CreateWindow("zep01 probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (w) c = SDL_GL_CreateContext(w);
        if (!c) {
            if (w) SDL_DestroyWindow(w);
            return false;
        }
    }
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    const GLubyte* r = glGetString(GL_RENDERER);
    renderer_ = r ? reinterpret_cast<const char*>(r) : "OpenGL";
    if (c) {
        SDL_GL_MakeCurrent(w, nullptr);
        SDL_GL_DeleteContext(c);
        SDL_DestroyWindow(w);
    }
    probed_ = true;
    return true;
}

// --- lifetime --------------------------------------------------------------------------

void GlDevice::ApplyWindowMode() {
    if (ownWindow_ || !window_) return;
    SDL_SetWindowFullscreen(window_, params_.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

Result GlDevice::CreateDevice(uint32_t adapter, DeviceType type, SDL_Window* focusWindow, uint32_t,
                              PresentParameters* params) {
    if (adapter != 0 || type != DEVTYPE_HAL || !params || glContext_) return ERR_INVALIDCALL;
    if (!IsBackBufferFormat(params->backBufferFormat) && params->backBufferFormat != FMT_UNKNOWN)
        return ERR_NOTAVAILABLE;
    if (params->enableAutoDepthStencil && !GlDepthFormatOf(params->autoDepthStencilFormat)) return ERR_NOTAVAILABLE;
    if (!StartVideo()) return ERR_NOTAVAILABLE;

    SDL_Window* window = params->deviceWindow ? params->deviceWindow : focusWindow;
    SetContextAttributes();
    ownWindow_ = window == nullptr;
    if (ownWindow_) {
        int w = params->backBufferWidth ? static_cast<int>(params->backBufferWidth) : 640;
        int h = params->backBufferHeight ? static_cast<int>(params->backBufferHeight) : 480;
        window = SDL_CreateWindow("zep01", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) {
            std::fprintf(stderr, "gfx: window: %s\n", SDL_GetError());
            return ERR_NOTAVAILABLE;
        }
    }
    window_ = window;
    glContext_ = SDL_GL_CreateContext(window_);
    if (!glContext_ || SDL_GL_MakeCurrent(window_, glContext_) != 0 || epoxy_gl_version() < 33) {
        std::fprintf(stderr, "gfx: GL 3.3 context: %s\n", SDL_GetError());
        if (glContext_) SDL_GL_DeleteContext(glContext_);
        glContext_ = nullptr;
        if (ownWindow_) SDL_DestroyWindow(window_);
        window_ = nullptr;
        return ERR_NOTAVAILABLE;
    }
    probed_ = false;
    Probe();
    if (params->multiSampleType != MULTISAMPLE_NONE && static_cast<int>(params->multiSampleType) > maxSamples_) {
        ReleaseDevice();
        return ERR_NOTAVAILABLE;
    }

    if (params->windowed && (params->backBufferWidth == 0 || params->backBufferHeight == 0)) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        if (params->backBufferWidth == 0) params->backBufferWidth = w > 0 ? static_cast<uint32_t>(w) : 640;
        if (params->backBufferHeight == 0) params->backBufferHeight = h > 0 ? static_cast<uint32_t>(h) : 480;
    }
    if (params->backBufferWidth == 0) params->backBufferWidth = 640;
    if (params->backBufferHeight == 0) params->backBufferHeight = 480;
    if (params->backBufferFormat == FMT_UNKNOWN) params->backBufferFormat = FMT_X8R8G8B8;
    params_ = *params;
    ApplyWindowMode();
    SDL_GL_SetSwapInterval(!ownWindow_ && params_.presentationInterval == PRESENT_INTERVAL_ONE ? 1 : 0);

    if (!program_.Build()) {
        ReleaseDevice();
        return ERR_NOTAVAILABLE;
    }
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenSamplers(1, &sampler_);
    glBindSampler(0, sampler_);
    glGenFramebuffers(1, &drawFbo_);
    glGenFramebuffers(1, &backFbo_);
    glGenFramebuffers(1, &readFbo_);
    glGenBuffers(1, &upVertices_);
    glGenBuffers(1, &upIndices_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!CreateBackBuffer()) {
        ReleaseDevice();
        return ERR_OUTOFVIDEOMEMORY;
    }
    ResetStates();
    return RESULT_OK;
}

bool GlDevice::CreateBackBuffer() {
    const uint32_t w = params_.backBufferWidth, h = params_.backBufferHeight;
    const GLsizei samples = static_cast<GLsizei>(params_.multiSampleType);
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, BackBufferInternal(params_.backBufferFormat),
                                     static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    backColor_ = new GlSurface(ctx_, rb,
                               {params_.backBufferFormat, RTYPE_SURFACE, USAGE_RENDERTARGET, POOL_DEFAULT,
                                w * h * (params_.backBufferFormat == FMT_R5G6B5 ? 2u : 4u),
                                params_.multiSampleType, w, h});
    if (params_.enableAutoDepthStencil) {
        GLuint db = 0;
        glGenRenderbuffers(1, &db);
        glBindRenderbuffer(GL_RENDERBUFFER, db);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GlDepthFormatOf(params_.autoDepthStencilFormat),
                                         static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        backDepth_ = new GlSurface(ctx_, db,
                                   {params_.autoDepthStencilFormat, RTYPE_SURFACE, USAGE_DEPTHSTENCIL,
                                    POOL_DEFAULT, w * h * BytesPerPixel(params_.autoDepthStencilFormat),
                                    params_.multiSampleType, w, h});
    }
    glBindFramebuffer(GL_FRAMEBUFFER, backFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (samples > 0) {
        glGenRenderbuffers(1, &resolveColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
        glRenderbufferStorage(GL_RENDERBUFFER, BackBufferInternal(params_.backBufferFormat),
                              static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        if (!resolveFbo_) glGenFramebuffers(1, &resolveFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
        ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    ok = ok && glGetError() == GL_NO_ERROR;
    Result r = BindTargets(backColor_, backDepth_);
    if (Failed(r)) return false;
    Hold(colorTarget_, backColor_);
    Hold(depthTarget_, backDepth_);
    return ok;
}

void GlDevice::DestroyBackBuffer() {
    SafeRelease(colorTarget_);
    SafeRelease(depthTarget_);
    SafeRelease(backColor_);
    SafeRelease(backDepth_);
    if (resolveColor_) glDeleteRenderbuffers(1, &resolveColor_);
    resolveColor_ = 0;
}

void GlDevice::ReleaseDevice() {
    if (!glContext_) return;
    SDL_GL_MakeCurrent(window_, glContext_);
    for (GlTexture*& t : textures_) SafeRelease(t);
    SafeRelease(stream_);
    SafeRelease(indices_);
    DestroyBackBuffer();
    program_.Destroy();
    GLuint fbos[] = {drawFbo_, backFbo_, readFbo_, resolveFbo_};
    glDeleteFramebuffers(4, fbos);
    drawFbo_ = backFbo_ = readFbo_ = resolveFbo_ = 0;
    GLuint buffers[] = {upVertices_, upIndices_};
    glDeleteBuffers(2, buffers);
    upVertices_ = upIndices_ = 0;
    upVertexBytes_ = upIndexBytes_ = 0;
    if (sampler_) glDeleteSamplers(1, &sampler_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    sampler_ = vao_ = 0;
    // Objects still held by callers now refuse everything and free nothing.
    ctx_->alive = false;
    ctx_ = std::make_shared<GlContextState>();
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(glContext_);
    glContext_ = nullptr;
    if (ownWindow_ && window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    ownWindow_ = false;
    inScene_ = false;
}

Result GlDevice::TestCooperativeLevel() {
    // A GL context is never lost the way the classic device was.
    return glContext_ ? RESULT_OK : ERR_INVALIDCALL;
}

Result GlDevice::Reset(PresentParameters* params) {
    if (!glContext_ || !params) return ERR_INVALIDCALL;
    if (!IsBackBufferFormat(params->backBufferFormat) && params->backBufferFormat != FMT_UNKNOWN)
        return ERR_NOTAVAILABLE;
    if (params->enableAutoDepthStencil && !GlDepthFormatOf(params->autoDepthStencilFormat)) return ERR_NOTAVAILABLE;
    if (params->multiSampleType != MULTISAMPLE_NONE && static_cast<int>(params->multiSampleType) > maxSamples_)
        return ERR_NOTAVAILABLE;
    if (params->backBufferWidth == 0 || params->backBufferHeight == 0) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        if (params->backBufferWidth == 0) params->backBufferWidth = w > 0 ? static_cast<uint32_t>(w) : 640;
        if (params->backBufferHeight == 0) params->backBufferHeight = h > 0 ? static_cast<uint32_t>(h) : 480;
    }
    if (params->backBufferFormat == FMT_UNKNOWN) params->backBufferFormat = FMT_X8R8G8B8;
    for (GlTexture*& t : textures_) SafeRelease(t);
    SafeRelease(stream_);
    SafeRelease(indices_);
    DestroyBackBuffer();
    params_ = *params;
    params_.deviceWindow = window_;
    ApplyWindowMode();
    inScene_ = false;
    if (!CreateBackBuffer()) return ERR_OUTOFVIDEOMEMORY;
    ResetStates();
    return RESULT_OK;
}

// --- frame -----------------------------------------------------------------------------

Result GlDevice::BeginScene() {
    if (!glContext_ || inScene_) return ERR_INVALIDCALL;
    inScene_ = true;
    return RESULT_OK;
}

Result GlDevice::EndScene() {
    if (!inScene_) return ERR_INVALIDCALL;
    inScene_ = false;
    return RESULT_OK;
}

Result GlDevice::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                       uint32_t stencil) {
    if (!glContext_) return ERR_INVALIDCALL;
    GLbitfield bits = 0;
    if (flags & CLEAR_TARGET) bits |= GL_COLOR_BUFFER_BIT;
    if (depthTarget_ && (flags & CLEAR_ZBUFFER)) bits |= GL_DEPTH_BUFFER_BIT;
    if (depthTarget_ && (flags & CLEAR_STENCIL)) bits |= GL_STENCIL_BUFFER_BIT;
    if (!bits) return RESULT_OK;
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(static_cast<float>((color >> 16) & 255) / 255.0f, static_cast<float>((color >> 8) & 255) / 255.0f,
                 static_cast<float>(color & 255) / 255.0f, static_cast<float>(color >> 24) / 255.0f);
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    glClearStencil(static_cast<GLint>(stencil & 0xFF));
    if (rs_[RS_DITHERENABLE]) glEnable(GL_DITHER);
    else glDisable(GL_DITHER);
    glEnable(GL_SCISSOR_TEST);
    // Framebuffer rows run top-first, so rectangles need no flip.
    const int64_t vx0 = viewport_.x, vy0 = viewport_.y;
    const int64_t vx1 = vx0 + viewport_.width, vy1 = vy0 + viewport_.height;
    const uint32_t n = rects && count ? count : 1;
    for (uint32_t i = 0; i < n; ++i) {
        int64_t x0 = vx0, y0 = vy0, x1 = vx1, y1 = vy1;
        if (rects && count) {
            x0 = std::max<int64_t>(x0, rects[i].left);
            y0 = std::max<int64_t>(y0, rects[i].top);
            x1 = std::min<int64_t>(x1, rects[i].right);
            y1 = std::min<int64_t>(y1, rects[i].bottom);
        }
        if (x1 <= x0 || y1 <= y0) continue;
        glScissor(static_cast<GLint>(x0), static_cast<GLint>(y0), static_cast<GLsizei>(x1 - x0),
                  static_cast<GLsizei>(y1 - y0));
        glClear(bits);
    }
    glDisable(GL_SCISSOR_TEST);
    fixedDirty_ = true;
    return RESULT_OK;
}

// The back buffer as a single-sampled framebuffer to read from.
GLuint GlDevice::ResolveBackBuffer() {
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    fixedDirty_ = true;
    if (params_.multiSampleType == MULTISAMPLE_NONE) return backFbo_;
    const GLint w = static_cast<GLint>(params_.backBufferWidth), h = static_cast<GLint>(params_.backBufferHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, backFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return resolveFbo_;
}

Result GlDevice::Present() {
    if (!glContext_) return ERR_INVALIDCALL;
    GLuint src = ResolveBackBuffer();
    const GLint bw = static_cast<GLint>(params_.backBufferWidth), bh = static_cast<GLint>(params_.backBufferHeight);
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    const FitRect fit = FitPicture(params_.backBufferWidth, params_.backBufferHeight, dw, dh);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (fit.width != dw || fit.height != dh) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The window's rows run bottom-first, so the blit flips; rows counted from the
    // window's top become GL rows from its bottom.
    const GLint x0 = fit.x, x1 = fit.x + fit.width;
    const GLint top = dh > 0 ? dh - fit.y : fit.height, bottom = top - fit.height;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
    glBlitFramebuffer(0, 0, bw, bh, x0, top, x1, bottom, GL_COLOR_BUFFER_BIT,
                      fit.width == bw && fit.height == bh ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window_);
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    return RESULT_OK;
}

Result GlDevice::ReadBackBuffer(ReadbackImage* out) {
    if (!glContext_ || !out) return ERR_INVALIDCALL;
    GLuint src = ResolveBackBuffer();
    out->width = params_.backBufferWidth;
    out->height = params_.backBufferHeight;
    out->pixels.assign(static_cast<size_t>(out->width) * out->height, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
    glReadPixels(0, 0, static_cast<GLsizei>(out->width), static_cast<GLsizei>(out->height), GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, out->pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    if (params_.backBufferFormat != FMT_A8R8G8B8)
        for (uint32_t& p : out->pixels) p |= 0xFF000000u;
    return RESULT_OK;
}

// --- targets ---------------------------------------------------------------------------

Result GlDevice::BindTargets(GlSurface* color, GlSurface* depth) {
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    if (color->Parent())
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color->Parent()->Name(),
                               static_cast<GLint>(color->Level()));
    else
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color->Renderbuffer());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (depth) {
        GLenum point = depth->Desc().format == FMT_D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, depth->Renderbuffer());
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return ERR_INVALIDCALL;
    targetWidth_ = color->Desc().width;
    targetHeight_ = color->Desc().height;
    viewport_ = {0, 0, targetWidth_, targetHeight_, 0.0f, 1.0f};
    viewportDirty_ = true;
    return RESULT_OK;
}

Result GlDevice::GetRenderTarget(Surface** out) {
    if (!glContext_ || !out || !colorTarget_) return ERR_INVALIDCALL;
    colorTarget_->AddRef();
    *out = colorTarget_;
    return RESULT_OK;
}

Result GlDevice::GetDepthStencilSurface(Surface** out) {
    if (!glContext_ || !out) return ERR_INVALIDCALL;
    *out = depthTarget_;
    if (!depthTarget_) return ERR_NOTFOUND;
    depthTarget_->AddRef();
    return RESULT_OK;
}

Result GlDevice::SetRenderTarget(Surface* colorSurface, Surface* depthSurface) {
    if (!glContext_) return ERR_INVALIDCALL;
    GlSurface* color = colorSurface ? AsSurface(colorSurface) : colorTarget_;
    GlSurface* depth = AsSurface(depthSurface);
    if (!color || !color->Alive() || !(color->Desc().usage & USAGE_RENDERTARGET)) return ERR_INVALIDCALL;
    if (depth && (!depth->Alive() || !(depth->Desc().usage & USAGE_DEPTHSTENCIL))) return ERR_INVALIDCALL;
    if (Failed(BindTargets(color, depth))) {
        BindTargets(colorTarget_, depthTarget_);
        return ERR_INVALIDCALL;
    }
    Hold(colorTarget_, color);
    Hold(depthTarget_, depth);
    return RESULT_OK;
}

}  // namespace zep::gfx
