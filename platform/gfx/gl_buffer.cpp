// OpenGL vertex and index buffers, locked by mapping with the ring flags.
#include "platform/gfx/gl_internal.h"

namespace zep::gfx {

Result GlBackend::CreateBuffer(BufferKind, uint32_t length, uint32_t usage, std::unique_ptr<BufferImpl>* out) {
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint name = 0;
    glGenBuffers(1, &name);
    auto impl = std::make_unique<GlBufferImpl>(ctx_, name);
    glBindBuffer(GL_COPY_WRITE_BUFFER, name);
    glBufferData(GL_COPY_WRITE_BUFFER, length, nullptr, (usage & USAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (glGetError() != GL_NO_ERROR) return ERR_OUTOFVIDEOMEMORY;
    *out = std::move(impl);
    return RESULT_OK;
}

void* GlBackend::MapBuffer(Buffer& buffer, uint32_t offset, uint32_t size, uint32_t flags) {
    GLbitfield access;
    if (flags & LOCK_READONLY) {
        access = GL_MAP_READ_BIT;
    } else if (buffer.Usage() & USAGE_WRITEONLY) {
        // Discard orphans the whole buffer; no-overwrite promises the range is not in use,
        // so the driver need not wait for earlier draws.
        access = GL_MAP_WRITE_BIT;
        if (flags & LOCK_DISCARD) access |= GL_MAP_INVALIDATE_BUFFER_BIT;
        else if (flags & LOCK_NOOVERWRITE) access |= GL_MAP_UNSYNCHRONIZED_BIT;
    } else {
        access = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT;
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, GlName(&buffer));
    void* p = glMapBufferRange(GL_COPY_WRITE_BUFFER, offset, size, access);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    return p;
}

void GlBackend::UnmapBuffer(Buffer& buffer) {
    glBindBuffer(GL_COPY_WRITE_BUFFER, GlName(&buffer));
    glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

}  // namespace zep::gfx
