// OpenGL textures and surfaces: formats, mip levels, locks through CPU copies.
#include <cstring>

#include "platform/gfx/format_info.h"
#include "platform/gfx/gl_internal.h"

namespace zep::gfx {

bool GlFormatOf(Format format, GlFormat* out) {
    switch (format) {
    case FMT_A8R8G8B8:
        *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, true};
        return true;
    case FMT_X8R8G8B8:
        *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, true, true};
        return true;
    case FMT_R8G8B8:
        *out = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, true, true};
        return true;
    case FMT_R5G6B5:
        *out = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true, true};
        return true;
    case FMT_A4R4G4B4:
        *out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, true};
        return true;
    case FMT_X4R4G4B4:
        *out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, true, true};
        return true;
    case FMT_A1R5G5B5:
        *out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, true};
        return true;
    case FMT_X1R5G5B5:
        *out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true, true};
        return true;
    default:
        return false;
    }
}

GLenum GlDepthFormatOf(Format format) {
    switch (format) {
    case FMT_D16_LOCKABLE:
    case FMT_D16:
        return GL_DEPTH_COMPONENT16;
    case FMT_D24X8:
        return GL_DEPTH_COMPONENT24;
    case FMT_D32:
        return GL_DEPTH_COMPONENT32F;
    case FMT_D24S8:
        return GL_DEPTH24_STENCIL8;
    default:
        return 0;
    }
}

// --- GlSurface -------------------------------------------------------------------------

GlSurface::GlSurface(GlContextPtr ctx, GLuint renderbuffer, const SurfaceDesc& desc)
    : GlObject(std::move(ctx)), renderbuffer_(renderbuffer), desc_(desc) {}

GlSurface::GlSurface(GlContextPtr ctx, GlTexture* parent, uint32_t level, const SurfaceDesc& desc)
    : GlObject(std::move(ctx)), parent_(parent), level_(level), desc_(desc) {}

GlSurface::~GlSurface() {
    if (renderbuffer_ && Alive()) glDeleteRenderbuffers(1, &renderbuffer_);
}

uint32_t GlSurface::AddRef() { return parent_ ? parent_->AddRef() : GlObject::AddRef(); }
uint32_t GlSurface::Release() { return parent_ ? parent_->Release() : GlObject::Release(); }

Result GlSurface::GetDesc(SurfaceDesc* desc) {
    if (!desc) return ERR_INVALIDCALL;
    *desc = desc_;
    return RESULT_OK;
}

Result GlSurface::LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) {
    if (!parent_) return ERR_INVALIDCALL;
    return parent_->LockRect(level_, locked, rect, flags);
}

Result GlSurface::UnlockRect() {
    if (!parent_) return ERR_INVALIDCALL;
    return parent_->UnlockRect(level_);
}

// --- GlTexture -------------------------------------------------------------------------

GlTexture::GlTexture(GlContextPtr ctx, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                     Format format, Pool pool, const GlFormat& gl)
    : GlObject(std::move(ctx)), width_(width), height_(height), levels_(levels), usage_(usage), format_(format),
      pool_(pool), gl_(gl) {
    shadow_.resize(levels);
    locked_.assign(levels, false);
    surfaces_.assign(levels, nullptr);
    if (pool_ != POOL_DEFAULT)
        for (uint32_t i = 0; i < levels; ++i)
            shadow_[i].assign(static_cast<size_t>(Pitch(i)) * LevelHeight(i), 0);
}

GlTexture::~GlTexture() {
    for (GlSurface* s : surfaces_) delete s;
    if (name_ && Alive()) glDeleteTextures(1, &name_);
}

bool GlTexture::Init() {
    if (pool_ == POOL_SYSTEMMEM) return true;
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenTextures(1, &name_);
    glActiveTexture(GL_TEXTURE1);  // unit 1 is scratch; unit 0 belongs to SetTexture
    glBindTexture(GL_TEXTURE_2D, name_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    for (uint32_t i = 0; i < levels_; ++i)
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(gl_.internalFormat),
                     static_cast<GLsizei>(LevelWidth(i)), static_cast<GLsizei>(LevelHeight(i)), 0, gl_.format,
                     gl_.type, pool_ == POOL_MANAGED ? shadow_[i].data() : nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels_ - 1));
    if (gl_.alphaIsOne) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    return glGetError() == GL_NO_ERROR;
}

uint32_t GlTexture::LevelWidth(uint32_t level) const { return LevelSize(width_, level); }
uint32_t GlTexture::LevelHeight(uint32_t level) const { return LevelSize(height_, level); }
uint32_t GlTexture::Pitch(uint32_t level) const { return LevelWidth(level) * BytesPerPixel(format_); }

uint8_t* GlTexture::Shadow(uint32_t level) {
    if (level >= levels_ || shadow_[level].empty()) return nullptr;
    return shadow_[level].data();
}

void GlTexture::Upload(uint32_t level) {
    if (!name_ || !Alive() || level >= levels_ || shadow_[level].empty()) return;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, name_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(LevelWidth(level)),
                    static_cast<GLsizei>(LevelHeight(level)), gl_.format, gl_.type, shadow_[level].data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

Result GlTexture::GetLevelDesc(uint32_t level, SurfaceDesc* desc) {
    if (level >= levels_ || !desc) return ERR_INVALIDCALL;
    *desc = {format_,
             RTYPE_SURFACE,
             usage_,
             pool_,
             Pitch(level) * LevelHeight(level),
             MULTISAMPLE_NONE,
             LevelWidth(level),
             LevelHeight(level)};
    return RESULT_OK;
}

Result GlTexture::GetSurfaceLevel(uint32_t level, Surface** surface) {
    if (!Alive()) return ERR_INVALIDDEVICE;
    if (level >= levels_ || !surface) return ERR_INVALIDCALL;
    if (!surfaces_[level]) {
        SurfaceDesc d;
        GetLevelDesc(level, &d);
        surfaces_[level] = new GlSurface(ctx_, this, level, d);
    }
    AddRef();
    *surface = surfaces_[level];
    return RESULT_OK;
}

Result GlTexture::LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t /*flags*/) {
    if (!Alive()) return ERR_INVALIDDEVICE;
    if (level >= levels_ || !locked || locked_[level] || shadow_[level].empty()) return ERR_INVALIDCALL;
    size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            static_cast<uint32_t>(rect->right) > LevelWidth(level) ||
            static_cast<uint32_t>(rect->bottom) > LevelHeight(level))
            return ERR_INVALIDCALL;
        offset = static_cast<size_t>(rect->top) * Pitch(level) +
                 static_cast<size_t>(rect->left) * BytesPerPixel(format_);
    }
    locked_[level] = true;
    locked->pitch = static_cast<int32_t>(Pitch(level));
    locked->bits = shadow_[level].data() + offset;
    return RESULT_OK;
}

Result GlTexture::UnlockRect(uint32_t level) {
    if (!Alive()) return ERR_INVALIDDEVICE;
    if (level >= levels_ || !locked_[level]) return ERR_INVALIDCALL;
    locked_[level] = false;
    if (pool_ == POOL_MANAGED) Upload(level);
    return RESULT_OK;
}

}  // namespace zep::gfx
