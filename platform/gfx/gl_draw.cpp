// GlDevice drawing: vertex layouts, stream and index bindings, indexed draws.
#include <cstring>

#include "platform/gfx/gl_device_impl.h"

namespace zep::gfx {
namespace {

GLenum GlPrimitive(PrimitiveType type) {
    switch (type) {
    case PT_POINTLIST: return GL_POINTS;
    case PT_LINELIST: return GL_LINES;
    case PT_LINESTRIP: return GL_LINE_STRIP;
    case PT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case PT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

uint32_t IndexCount(PrimitiveType type, uint32_t primCount) {
    switch (type) {
    case PT_POINTLIST: return primCount;
    case PT_LINELIST: return primCount * 2;
    case PT_LINESTRIP: return primCount + 1;
    case PT_TRIANGLESTRIP:
    case PT_TRIANGLEFAN: return primCount + 2;
    default: return primCount * 3;
    }
}

const void* Offset(uintptr_t bytes) { return reinterpret_cast<const void*>(bytes); }

}  // namespace

Result GlDevice::SetVertexShader(uint32_t fvf) {
    if (fvf != FVF_MESH && fvf != FVF_SCREEN) return ERR_INVALIDCALL;
    fvf_ = fvf;
    return RESULT_OK;
}

Result GlDevice::SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t stride) {
    if (stream != 0) return ERR_INVALIDCALL;
    auto* b = static_cast<GlVertexBuffer*>(vb);
    if (b && !b->Alive()) return ERR_INVALIDCALL;
    if (b) b->AddRef();
    if (stream_) stream_->Release();
    stream_ = b;
    streamStride_ = stride;
    return RESULT_OK;
}

Result GlDevice::SetIndices(IndexBuffer* ib, uint32_t baseVertexIndex) {
    auto* b = static_cast<GlIndexBuffer*>(ib);
    if (b && !b->Alive()) return ERR_INVALIDCALL;
    if (b) b->AddRef();
    if (indices_) indices_->Release();
    indices_ = b;
    baseVertex_ = baseVertexIndex;
    return RESULT_OK;
}

// Points the attributes at `buffer` from byte `offset` for the current vertex format.
void GlDevice::BindLayout(GLuint buffer, uintptr_t offset, uint32_t stride) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const auto s = static_cast<GLsizei>(stride);
    glEnableVertexAttribArray(ATTRIB_POSITION);
    glEnableVertexAttribArray(ATTRIB_DIFFUSE);
    glEnableVertexAttribArray(ATTRIB_TEXCOORD);
    if (fvf_ == FVF_SCREEN) {
        glVertexAttribPointer(ATTRIB_POSITION, 4, GL_FLOAT, GL_FALSE, s, Offset(offset + 0));
        glDisableVertexAttribArray(ATTRIB_NORMAL);
        glVertexAttrib3f(ATTRIB_NORMAL, 0.0f, 0.0f, 1.0f);
        glVertexAttribPointer(ATTRIB_DIFFUSE, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s, Offset(offset + 16));
        glVertexAttribPointer(ATTRIB_TEXCOORD, 2, GL_FLOAT, GL_FALSE, s, Offset(offset + 20));
    } else {
        glVertexAttribPointer(ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, s, Offset(offset + 0));
        glEnableVertexAttribArray(ATTRIB_NORMAL);
        glVertexAttribPointer(ATTRIB_NORMAL, 3, GL_FLOAT, GL_FALSE, s, Offset(offset + 12));
        glVertexAttribPointer(ATTRIB_DIFFUSE, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s, Offset(offset + 24));
        glVertexAttribPointer(ATTRIB_TEXCOORD, 2, GL_FLOAT, GL_FALSE, s, Offset(offset + 28));
    }
}

bool GlDevice::PrepareDraw(PrimitiveType type, uint32_t primCount) {
    if (!glContext_ || primCount == 0 || type < PT_POINTLIST || type > PT_TRIANGLEFAN) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    const int screen = fvf_ == FVF_SCREEN ? 1 : 0;
    // Pre-transformed vertices skip coordinate generation and the texture transform, so
    // a change of layout re-sends the stage uniforms.
    if (screen != screenUniform_) uniformsDirty_ = true;
    ApplyViewport();
    ApplyFixedState();
    ApplySampler();
    ApplyUniforms();
    if (screen != screenUniform_) {
        screenUniform_ = screen;
        glUniform1i(program_.screen, screen);
    }
    if (screen) {
        glUniform1i(program_.texGen, 0);
        glUniform1i(program_.texTransform, 0);
    }
    return true;
}

Result GlDevice::DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                      uint32_t startIndex, uint32_t primCount) {
    (void)minIndex;
    (void)numVertices;
    if (!stream_ || !indices_ || streamStride_ == 0 || stream_->Locked() || indices_->Locked())
        return ERR_INVALIDCALL;
    IndexBufferDesc id;
    indices_->GetDesc(&id);
    const uint32_t isize = id.format == FMT_INDEX32 ? 4 : 2;
    const uint64_t count = IndexCount(type, primCount);
    if ((static_cast<uint64_t>(startIndex) + count) * isize > id.size) return ERR_INVALIDCALL;
    if (!PrepareDraw(type, primCount)) return ERR_INVALIDCALL;
    BindLayout(stream_->Name(), 0, streamStride_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->Name());
    glDrawElementsBaseVertex(GlPrimitive(type), static_cast<GLsizei>(count),
                             isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             Offset(static_cast<uintptr_t>(startIndex) * isize), static_cast<GLint>(baseVertex_));
    return RESULT_OK;
}

Result GlDevice::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minVertexIndex, uint32_t numVertices,
                                        uint32_t primCount, const void* indexData, Format indexFormat,
                                        const void* vertexData, uint32_t stride) {
    if (!indexData || !vertexData || stride == 0 || numVertices == 0 ||
        (indexFormat != FMT_INDEX16 && indexFormat != FMT_INDEX32))
        return ERR_INVALIDCALL;
    const uint32_t isize = indexFormat == FMT_INDEX32 ? 4 : 2;
    const size_t indexCount = IndexCount(type, primCount);
    const size_t indexBytes = indexCount * isize;
    // Only the vertices minVertexIndex .. + numVertices - 1 are copied, so an index
    // outside them would make the driver read past what was sent.
    const uint64_t lo = minVertexIndex, hi = uint64_t{minVertexIndex} + numVertices;
    for (size_t i = 0; i < indexCount; ++i) {
        uint32_t v;
        if (isize == 2) {
            uint16_t s;
            std::memcpy(&s, static_cast<const uint8_t*>(indexData) + i * 2, 2);
            v = s;
        } else {
            std::memcpy(&v, static_cast<const uint8_t*>(indexData) + i * 4, 4);
        }
        if (v < lo || v >= hi) return ERR_INVALIDCALL;
    }
    if (!PrepareDraw(type, primCount)) return ERR_INVALIDCALL;
    const size_t vertexBytes = static_cast<size_t>(numVertices) * stride;
    const auto* vertices = static_cast<const uint8_t*>(vertexData) + static_cast<size_t>(minVertexIndex) * stride;

    // Fresh storage per draw lets the driver keep earlier draws' data without waiting.
    glBindBuffer(GL_ARRAY_BUFFER, upVertices_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), vertices, GL_STREAM_DRAW);
    BindLayout(upVertices_, 0, stride);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, upIndices_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), indexData, GL_STREAM_DRAW);
    glDrawElementsBaseVertex(GlPrimitive(type), static_cast<GLsizei>(indexCount),
                             isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr,
                             -static_cast<GLint>(minVertexIndex));
    // As the classic call does, the stream and the indices are unbound afterwards.
    SafeRelease(stream_);
    SafeRelease(indices_);
    return RESULT_OK;
}

}  // namespace zep::gfx
