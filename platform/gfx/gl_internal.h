// Inner declarations of the OpenGL device: the device class and its objects (GL headers).
#pragma once
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/gl_program.h"

namespace zep::gfx {

// What every object of one device shares: whether its context still exists.
struct GlContextState {
    bool alive = true;
    uint32_t nextId = 0;
    int64_t liveObjects = 0;
};
using GlContextPtr = std::shared_ptr<GlContextState>;

// GL upload description of a colour format.
struct GlFormat {
    GLenum internalFormat = 0;
    GLenum format = 0;
    GLenum type = 0;
    bool alphaIsOne = false;  // X formats: sampled alpha reads 1
    bool renderable = false;
};
// False for formats the device does not store.
bool GlFormatOf(Format format, GlFormat* out);
GLenum GlDepthFormatOf(Format format);  // 0 when unsupported

template <typename Base>
class GlObject : public Base {
public:
    explicit GlObject(GlContextPtr ctx) : ctx_(std::move(ctx)) {
        id_ = ++ctx_->nextId;
        ++ctx_->liveObjects;
    }
    ~GlObject() override { --ctx_->liveObjects; }
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    uint32_t Id() const override { return id_; }
    bool Alive() const { return ctx_->alive; }

protected:
    GlContextPtr ctx_;
    uint32_t id_ = 0;
    uint32_t refs_ = 1;
};

class GlTexture;

// A surface: a texture level, a colour renderbuffer (back buffer) or a depth renderbuffer.
class GlSurface final : public GlObject<Surface> {
public:
    // A renderbuffer surface.
    GlSurface(GlContextPtr ctx, GLuint renderbuffer, const SurfaceDesc& desc);
    // Level `level` of `parent`; references count on the parent.
    GlSurface(GlContextPtr ctx, GlTexture* parent, uint32_t level, const SurfaceDesc& desc);
    ~GlSurface() override;

    uint32_t AddRef() override;
    uint32_t Release() override;
    Result GetDesc(SurfaceDesc* desc) override;
    Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) override;
    Result UnlockRect() override;

    GLuint Renderbuffer() const { return renderbuffer_; }
    GlTexture* Parent() const { return parent_; }
    uint32_t Level() const { return level_; }
    const SurfaceDesc& Desc() const { return desc_; }

private:
    GLuint renderbuffer_ = 0;
    GlTexture* parent_ = nullptr;
    uint32_t level_ = 0;
    SurfaceDesc desc_{};
};

class GlTexture final : public GlObject<Texture> {
public:
    GlTexture(GlContextPtr ctx, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
              Pool pool, const GlFormat& gl);
    ~GlTexture() override;
    // Allocates GL storage (not for system memory); false on a GL error.
    bool Init();

    uint32_t GetLevelCount() override { return levels_; }
    Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) override;
    Result GetSurfaceLevel(uint32_t level, Surface** surface) override;
    Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) override;
    Result UnlockRect(uint32_t level) override;

    GLuint Name() const { return name_; }
    Format TexFormat() const { return format_; }
    Pool TexPool() const { return pool_; }
    uint32_t Usage() const { return usage_; }
    uint32_t LevelWidth(uint32_t level) const;
    uint32_t LevelHeight(uint32_t level) const;
    uint32_t Pitch(uint32_t level) const;
    // CPU copy of a level (system memory and managed pools), else nullptr.
    uint8_t* Shadow(uint32_t level);
    // Sends the CPU copy of a level to GL.
    void Upload(uint32_t level);

private:
    uint32_t width_, height_, levels_, usage_;
    Format format_;
    Pool pool_;
    GlFormat gl_;
    GLuint name_ = 0;
    std::vector<std::vector<uint8_t>> shadow_;
    std::vector<bool> locked_;
    std::vector<GlSurface*> surfaces_;
};

class GlVertexBuffer final : public GlObject<VertexBuffer> {
public:
    GlVertexBuffer(GlContextPtr ctx, uint32_t length, uint32_t usage, uint32_t fvf, Pool pool);
    ~GlVertexBuffer() override;
    bool Init();
    Result GetDesc(VertexBufferDesc* desc) override;
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    Result Unlock() override;
    GLuint Name() const { return name_; }
    bool Locked() const { return locked_; }

private:
    VertexBufferDesc desc_;
    GLuint name_ = 0;
    bool locked_ = false;
};

class GlIndexBuffer final : public GlObject<IndexBuffer> {
public:
    GlIndexBuffer(GlContextPtr ctx, uint32_t length, uint32_t usage, Format format, Pool pool);
    ~GlIndexBuffer() override;
    bool Init();
    Result GetDesc(IndexBufferDesc* desc) override;
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    Result Unlock() override;
    GLuint Name() const { return name_; }
    bool Locked() const { return locked_; }
    Format IndexFormat() const { return desc_.format; }

private:
    IndexBufferDesc desc_;
    GLuint name_ = 0;
    bool locked_ = false;
};

// Formats the back buffer and the display may have.
inline bool IsBackBufferFormat(Format f) { return f == FMT_X8R8G8B8 || f == FMT_A8R8G8B8 || f == FMT_R5G6B5; }
inline bool IsDisplayFormat(Format f) { return f == FMT_X8R8G8B8 || f == FMT_R5G6B5; }

// Every surface handed to this device is one of its own.
inline GlSurface* AsSurface(Surface* s) { return static_cast<GlSurface*>(s); }

// Maps a buffer range for writing or reading as the lock flags ask.
void* MapBufferRange(GLenum target, GLuint name, uint32_t offset, uint32_t size, uint32_t usage, uint32_t flags);

}  // namespace zep::gfx
