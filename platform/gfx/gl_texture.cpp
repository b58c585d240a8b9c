// OpenGL storage of device objects: texture formats, and the names each object owns.
#include "platform/gfx/gl_internal.h"

namespace zep::gfx {

bool GlFormatOf(Format format, GlFormat* out) {
    switch (format) {
    case FMT_A8R8G8B8: *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false}; return true;
    case FMT_X8R8G8B8: *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, true}; return true;
    case FMT_R8G8B8: *out = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, true}; return true;
    case FMT_R5G6B5: *out = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true}; return true;
    case FMT_A4R4G4B4: *out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false}; return true;
    case FMT_X4R4G4B4: *out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, true}; return true;
    case FMT_A1R5G5B5: *out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false}; return true;
    case FMT_X1R5G5B5: *out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true}; return true;
    default: return false;
    }
}

GLenum GlDepthFormatOf(Format format) {
    switch (format) {
    case FMT_D16_LOCKABLE:
    case FMT_D16: return GL_DEPTH_COMPONENT16;
    case FMT_D24X8: return GL_DEPTH_COMPONENT24;
    case FMT_D32: return GL_DEPTH_COMPONENT32F;
    case FMT_D24S8: return GL_DEPTH24_STENCIL8;
    default: return 0;
    }
}

// Names die with their context: once it is gone they are not deleted again.
GlTextureImpl::~GlTextureImpl() {
    std::erase(ctx->sampledTextures, this);
    if (!ctx->alive) return;
    for (const GlSampledStore& l : levels)
        if (l.renderbuffer) glDeleteRenderbuffers(1, &l.renderbuffer);
    if (name) {
        glDeleteTextures(1, &name);
        ++ctx->texturesDeleted;
    }
}

GlSurfaceImpl::~GlSurfaceImpl() {
    std::erase(ctx->sampledDepths, this);
    if (!ctx->alive) return;
    if (store.renderbuffer) glDeleteRenderbuffers(1, &store.renderbuffer);
    if (renderbuffer) glDeleteRenderbuffers(1, &renderbuffer);
}

GlBufferImpl::~GlBufferImpl() {
    if (!name || !ctx->alive) return;
    glDeleteBuffers(1, &name);
    ++ctx->buffersDeleted;
}

}  // namespace zep::gfx
