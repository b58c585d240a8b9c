// GlDevice resources: textures, depth surfaces, vertex and index buffers, rectangle copies.
#include <cstring>

#include "platform/gfx/format_info.h"
#include "platform/gfx/gl_device_impl.h"

namespace zep::gfx {

Result GlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                               Pool pool, Texture** out) {
    if (!glContext_ || !out) return ERR_INVALIDCALL;
    *out = nullptr;
    GlFormat gl;
    if (width == 0 || height == 0 || !GlFormatOf(format, &gl)) return ERR_INVALIDCALL;
    if (width > static_cast<uint32_t>(maxTextureSize_) || height > static_cast<uint32_t>(maxTextureSize_))
        return ERR_INVALIDCALL;
    if ((usage & USAGE_RENDERTARGET) && (pool != POOL_DEFAULT || !gl.renderable)) return ERR_INVALIDCALL;
    uint32_t full = FullMipLevels(width, height);
    if (levels == 0 || levels > full) levels = full;
    auto* t = new GlTexture(ctx_, width, height, levels, usage, format, pool, gl);
    if (!t->Init()) {
        t->Release();
        return ERR_OUTOFVIDEOMEMORY;
    }
    *out = t;
    return RESULT_OK;
}

Result GlDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, MultiSampleType samples,
                                           Surface** out) {
    if (!glContext_ || !out) return ERR_INVALIDCALL;
    *out = nullptr;
    GLenum internal = GlDepthFormatOf(format);
    if (!internal || width == 0 || height == 0 || static_cast<int>(samples) > maxSamples_) return ERR_INVALIDCALL;
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(samples), internal,
                                     static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    auto* s = new GlSurface(ctx_, rb,
                            {format, RTYPE_SURFACE, USAGE_DEPTHSTENCIL, POOL_DEFAULT,
                             width * height * BytesPerPixel(format), samples, width, height});
    if (glGetError() != GL_NO_ERROR) {
        s->Release();
        return ERR_OUTOFVIDEOMEMORY;
    }
    *out = s;
    return RESULT_OK;
}

Result GlDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool, VertexBuffer** out) {
    if (!glContext_ || !out) return ERR_INVALIDCALL;
    *out = nullptr;
    if (length == 0) return ERR_INVALIDCALL;
    auto* b = new GlVertexBuffer(ctx_, length, usage, fvf, pool);
    if (!b->Init()) {
        b->Release();
        return ERR_OUTOFVIDEOMEMORY;
    }
    *out = b;
    return RESULT_OK;
}

Result GlDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool, IndexBuffer** out) {
    if (!glContext_ || !out) return ERR_INVALIDCALL;
    *out = nullptr;
    if (length == 0 || (format != FMT_INDEX16 && format != FMT_INDEX32)) return ERR_INVALIDCALL;
    auto* b = new GlIndexBuffer(ctx_, length, usage, format, pool);
    if (!b->Init()) {
        b->Release();
        return ERR_OUTOFVIDEOMEMORY;
    }
    *out = b;
    return RESULT_OK;
}

Result GlDevice::CopyRects(Surface* srcSurface, const Rect* srcRects, uint32_t count, Surface* dstSurface,
                           const Point* dstPoints) {
    if (!glContext_ || !srcSurface || !dstSurface || srcSurface == dstSurface) return ERR_INVALIDCALL;
    GlSurface* src = AsSurface(srcSurface);
    GlSurface* dst = AsSurface(dstSurface);
    if (!src->Alive() || !dst->Alive()) return ERR_INVALIDDEVICE;
    const SurfaceDesc& sd = src->Desc();
    const SurfaceDesc& dd = dst->Desc();
    if (sd.format != dd.format || IsDepthFormat(sd.format)) return ERR_INVALIDCALL;
    const uint32_t bpp = BytesPerPixel(sd.format);
    uint8_t* srcMem = src->Parent() ? src->Parent()->Shadow(src->Level()) : nullptr;
    uint8_t* dstMem = dst->Parent() ? dst->Parent()->Shadow(dst->Level()) : nullptr;
    if (!srcMem && dstMem) return ERR_INVALIDCALL;  // reading video memory back is not offered

    Rect whole{0, 0, static_cast<int32_t>(sd.width), static_cast<int32_t>(sd.height)};
    const uint32_t n = srcRects ? count : 1;
    // Validate everything first so that a bad rectangle copies nothing.
    for (uint32_t i = 0; i < n; ++i) {
        const Rect& r = srcRects ? srcRects[i] : whole;
        Point at = dstPoints ? dstPoints[i] : Point{r.left, r.top};
        int64_t w = int64_t{r.right} - r.left, h = int64_t{r.bottom} - r.top;
        if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 || r.right > static_cast<int64_t>(sd.width) ||
            r.bottom > static_cast<int64_t>(sd.height) || at.x < 0 || at.y < 0 ||
            at.x + w > static_cast<int64_t>(dd.width) || at.y + h > static_cast<int64_t>(dd.height))
            return ERR_INVALIDCALL;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const Rect& r = srcRects ? srcRects[i] : whole;
        Point at = dstPoints ? dstPoints[i] : Point{r.left, r.top};
        const uint32_t w = static_cast<uint32_t>(r.right - r.left), h = static_cast<uint32_t>(r.bottom - r.top);
        const size_t srcPitch = static_cast<size_t>(sd.width) * bpp;
        const uint8_t* from = srcMem ? srcMem + static_cast<size_t>(r.top) * srcPitch + static_cast<size_t>(r.left) * bpp
                                     : nullptr;
        if (dstMem) {
            const size_t dstPitch = static_cast<size_t>(dd.width) * bpp;
            for (uint32_t y = 0; y < h; ++y)
                std::memcpy(dstMem + (static_cast<size_t>(at.y) + y) * dstPitch + static_cast<size_t>(at.x) * bpp,
                            from + y * srcPitch, static_cast<size_t>(w) * bpp);
        } else if (from && dst->Parent()) {
            GlFormat gl;
            GlFormatOf(sd.format, &gl);
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, dst->Parent()->Name());
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(sd.width));
            glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(dst->Level()), at.x, at.y, static_cast<GLsizei>(w),
                            static_cast<GLsizei>(h), gl.format, gl.type, from);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glBindTexture(GL_TEXTURE_2D, 0);
            glActiveTexture(GL_TEXTURE0);
        } else if (!from) {
            // Video memory to video memory: a framebuffer blit.
            auto attach = [](GLenum target, GlSurface* s) {
                if (s->Parent())
                    glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->Parent()->Name(),
                                           static_cast<GLint>(s->Level()));
                else
                    glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s->Renderbuffer());
            };
            GLuint tmp = 0;
            glGenFramebuffers(1, &tmp);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
            attach(GL_READ_FRAMEBUFFER, src);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, tmp);
            attach(GL_DRAW_FRAMEBUFFER, dst);
            glDisable(GL_SCISSOR_TEST);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glBlitFramebuffer(r.left, r.top, r.right, r.bottom, at.x, at.y, at.x + static_cast<GLint>(w),
                              at.y + static_cast<GLint>(h), GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
            glDeleteFramebuffers(1, &tmp);
            fixedDirty_ = true;
        } else {
            return ERR_INVALIDCALL;
        }
    }
    if (dstMem && dst->Parent()->TexPool() == POOL_MANAGED) dst->Parent()->Upload(dst->Level());
    return RESULT_OK;
}

}  // namespace zep::gfx
