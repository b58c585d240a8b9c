// OpenGL vertex and index buffers, locked by mapping with the ring flags.
#include "platform/gfx/gl_internal.h"

namespace zep::gfx {

void* MapBufferRange(GLenum target, GLuint name, uint32_t offset, uint32_t size, uint32_t usage, uint32_t flags) {
    GLbitfield access;
    if (flags & LOCK_READONLY) {
        access = GL_MAP_READ_BIT;
    } else if (usage & USAGE_WRITEONLY) {
        // Discard orphans the whole buffer; no-overwrite promises the range is not in use,
        // so the driver need not wait for earlier draws.
        access = GL_MAP_WRITE_BIT;
        if (flags & LOCK_DISCARD) access |= GL_MAP_INVALIDATE_BUFFER_BIT;
        else if (flags & LOCK_NOOVERWRITE) access |= GL_MAP_UNSYNCHRONIZED_BIT;
    } else {
        access = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT;
    }
    glBindBuffer(target, name);
    void* p = glMapBufferRange(target, offset, size, access);
    glBindBuffer(target, 0);
    return p;
}

namespace {

GLenum GlUsageOf(uint32_t usage) { return (usage & USAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW; }

bool CreateStorage(GLuint* name, uint32_t length, uint32_t usage) {
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenBuffers(1, name);
    glBindBuffer(GL_COPY_WRITE_BUFFER, *name);
    glBufferData(GL_COPY_WRITE_BUFFER, length, nullptr, GlUsageOf(usage));
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}

// Shared lock rules: offset 0 and size 0 lock everything; a range past the end fails.
Result LockBuffer(GLuint name, uint32_t length, uint32_t usage, bool* locked, uint32_t offset, uint32_t size,
                  void** data, uint32_t flags) {
    if (!data || *locked) return ERR_INVALIDCALL;
    if (offset == 0 && size == 0) size = length;
    if (size == 0 || static_cast<uint64_t>(offset) + size > length) return ERR_INVALIDCALL;
    void* p = MapBufferRange(GL_COPY_WRITE_BUFFER, name, offset, size, usage, flags);
    if (!p) return ERR_INVALIDCALL;
    *locked = true;
    *data = p;
    return RESULT_OK;
}

Result UnlockBuffer(GLuint name, bool* locked) {
    if (!*locked) return ERR_INVALIDCALL;
    glBindBuffer(GL_COPY_WRITE_BUFFER, name);
    glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    *locked = false;
    return RESULT_OK;
}

}  // namespace

GlVertexBuffer::GlVertexBuffer(GlContextPtr ctx, uint32_t length, uint32_t usage, uint32_t fvf, Pool pool)
    : GlObject(std::move(ctx)), desc_{FMT_VERTEXDATA, RTYPE_VERTEXBUFFER, usage, pool, length, fvf} {}

GlVertexBuffer::~GlVertexBuffer() {
    if (name_ && Alive()) {
        if (locked_) UnlockBuffer(name_, &locked_);
        glDeleteBuffers(1, &name_);
    }
}

bool GlVertexBuffer::Init() { return CreateStorage(&name_, desc_.size, desc_.usage); }

Result GlVertexBuffer::GetDesc(VertexBufferDesc* desc) {
    if (!desc) return ERR_INVALIDCALL;
    *desc = desc_;
    return RESULT_OK;
}

Result GlVertexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
    if (!Alive()) return ERR_INVALIDDEVICE;
    return LockBuffer(name_, desc_.size, desc_.usage, &locked_, offset, size, data, flags);
}

Result GlVertexBuffer::Unlock() {
    if (!Alive()) return ERR_INVALIDDEVICE;
    return UnlockBuffer(name_, &locked_);
}

GlIndexBuffer::GlIndexBuffer(GlContextPtr ctx, uint32_t length, uint32_t usage, Format format, Pool pool)
    : GlObject(std::move(ctx)), desc_{format, RTYPE_INDEXBUFFER, usage, pool, length} {}

GlIndexBuffer::~GlIndexBuffer() {
    if (name_ && Alive()) {
        if (locked_) UnlockBuffer(name_, &locked_);
        glDeleteBuffers(1, &name_);
    }
}

bool GlIndexBuffer::Init() { return CreateStorage(&name_, desc_.size, desc_.usage); }

Result GlIndexBuffer::GetDesc(IndexBufferDesc* desc) {
    if (!desc) return ERR_INVALIDCALL;
    *desc = desc_;
    return RESULT_OK;
}

Result GlIndexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
    if (!Alive()) return ERR_INVALIDDEVICE;
    return LockBuffer(name_, desc_.size, desc_.usage, &locked_, offset, size, data, flags);
}

Result GlIndexBuffer::Unlock() {
    if (!Alive()) return ERR_INVALIDDEVICE;
    return UnlockBuffer(name_, &locked_);
}

}  // namespace zep::gfx
