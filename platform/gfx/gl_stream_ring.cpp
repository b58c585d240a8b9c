// The ring of draws from memory.
#include "platform/gfx/gl_stream_ring.h"

#include <cstring>

namespace zep::gfx {

void GlStreamRing::Create(size_t bytes) {
    size_ = bytes;
    head_ = quarter_ = 0;
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
    const auto size = static_cast<GLsizeiptr>(bytes);
    if (epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_buffer_storage")) {
        const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
        glBufferStorage(GL_COPY_WRITE_BUFFER, size, nullptr, flags);
        mapped_ = static_cast<uint8_t*>(glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, size, flags));
    }
    if (!mapped_) glBufferData(GL_COPY_WRITE_BUFFER, size, nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

void GlStreamRing::Destroy() {
    for (GLsync& f : fences_)
        if (f) glDeleteSync(f);
    if (buffer_) {
        if (mapped_) {
            glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
            glUnmapBuffer(GL_COPY_WRITE_BUFFER);
            glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        }
        glDeleteBuffers(1, &buffer_);
    }
    Forget();
}

void GlStreamRing::Forget() {
    fences_ = {};
    buffer_ = 0;
    mapped_ = nullptr;
    size_ = head_ = quarter_ = 0;
}

void GlStreamRing::Enter(size_t q) {
    if (!mapped_) return;
    fences_[quarter_] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (GLsync& f = fences_[q]) {
        glClientWaitSync(f, GL_SYNC_FLUSH_COMMANDS_BIT, UINT64_MAX);
        glDeleteSync(f);
        f = nullptr;
    }
}

size_t GlStreamRing::Append(const void* data, size_t bytes, size_t align) {
    const size_t quarterBytes = size_ / 4;
    if (!buffer_ || bytes == 0 || bytes > quarterBytes || align == 0) return kNone;
    size_t at = (head_ + align - 1) / align * align;
    if (at + bytes > size_) {
        // Wrapping: without a mapping the storage is orphaned, so no draw waits for it.
        at = 0;
        if (!mapped_) {
            glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
            glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(size_), nullptr, GL_STREAM_DRAW);
            glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        }
    }
    for (size_t q = at / quarterBytes, last = (at + bytes - 1) / quarterBytes; ; q = (q + 1) % 4) {
        if (q != quarter_) {
            Enter(q);
            quarter_ = q;
        }
        if (q == last) break;
    }
    if (mapped_) {
        std::memcpy(mapped_ + at, data, bytes);
    } else {
        glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
        glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(bytes), data);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
    head_ = at + bytes;
    return at;
}

}  // namespace zep::gfx
