// OpenGL backend drawing: vertex layouts, stream and index bindings, indexed draws.
#include "platform/gfx/gl_internal.h"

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

const void* Offset(uintptr_t bytes) { return reinterpret_cast<const void*>(bytes); }

}  // namespace

// Points the attributes at `buffer` for the vertex layout `fvf`.
void GlBackend::BindLayout(uint32_t fvf, GLuint buffer, uint32_t stride) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const auto s = static_cast<GLsizei>(stride);
    glEnableVertexAttribArray(ATTRIB_POSITION);
    glEnableVertexAttribArray(ATTRIB_DIFFUSE);
    glEnableVertexAttribArray(ATTRIB_TEXCOORD);
    if (fvf == FVF_SCREEN) {
        glVertexAttribPointer(ATTRIB_POSITION, 4, GL_FLOAT, GL_FALSE, s, Offset(0));
        glDisableVertexAttribArray(ATTRIB_NORMAL);
        glVertexAttrib3f(ATTRIB_NORMAL, 0.0f, 0.0f, 1.0f);
        glVertexAttribPointer(ATTRIB_DIFFUSE, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s, Offset(16));
        glVertexAttribPointer(ATTRIB_TEXCOORD, 2, GL_FLOAT, GL_FALSE, s, Offset(20));
    } else {
        glVertexAttribPointer(ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, s, Offset(0));
        glEnableVertexAttribArray(ATTRIB_NORMAL);
        glVertexAttribPointer(ATTRIB_NORMAL, 3, GL_FLOAT, GL_FALSE, s, Offset(12));
        glVertexAttribPointer(ATTRIB_DIFFUSE, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s, Offset(24));
        glVertexAttribPointer(ATTRIB_TEXCOORD, 2, GL_FLOAT, GL_FALSE, s, Offset(28));
    }
}

void GlBackend::PrepareDraw(const DeviceState& s) {
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    const int screen = s.fvf == FVF_SCREEN ? 1 : 0;
    // Pre-transformed vertices skip coordinate generation and the texture transform, so
    // a change of layout re-sends the stage uniforms.
    if (screen != screenUniform_) uniformsDirty_ = true;
    ApplyViewport(s);
    ApplyFixedState(s);
    ApplySampler(s);
    ApplyUniforms(s);
    if (screen != screenUniform_) {
        screenUniform_ = screen;
        glUniform1i(program_.screen, screen);
    }
    if (screen) {
        glUniform1i(program_.texGen, 0);
        glUniform1i(program_.texTransform, 0);
    }
}

Result GlBackend::Draw(const DeviceState& s, const DrawCall& call) {
    PrepareDraw(s);
    const bool wide = call.indexFormat == FMT_INDEX32;
    const GLenum indexType = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const uint32_t isize = wide ? 4 : 2;
    if (!call.vertexData) {
        BindLayout(s.fvf, GlName(s.stream), call.stride);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GlName(s.indices));
        glDrawElementsBaseVertex(GlPrimitive(call.type), static_cast<GLsizei>(call.indexCount), indexType,
                                 Offset(static_cast<uintptr_t>(call.startIndex) * isize),
                                 static_cast<GLint>(s.baseVertex));
        return RESULT_OK;
    }
    // Only the vertices minIndex .. + numVertices - 1 are sent; fresh storage per draw
    // lets the driver keep earlier draws' data without waiting.
    const size_t vertexBytes = static_cast<size_t>(call.numVertices) * call.stride;
    const auto* vertices = static_cast<const uint8_t*>(call.vertexData) + static_cast<size_t>(call.minIndex) * call.stride;
    glBindBuffer(GL_ARRAY_BUFFER, upVertices_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), vertices, GL_STREAM_DRAW);
    BindLayout(s.fvf, upVertices_, call.stride);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, upIndices_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(size_t{call.indexCount} * isize), call.indexData,
                 GL_STREAM_DRAW);
    glDrawElementsBaseVertex(GlPrimitive(call.type), static_cast<GLsizei>(call.indexCount), indexType, nullptr,
                             -static_cast<GLint>(call.minIndex));
    return RESULT_OK;
}

}  // namespace zep::gfx
