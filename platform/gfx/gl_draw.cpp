// OpenGL backend drawing: the program of the state, vertex layouts, indexed draws.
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

// A vertex array's attributes for the layout `fvf` over the bound array buffer.
void PointAttributes(uint32_t fvf, uint32_t stride) {
    const auto s = static_cast<GLsizei>(stride);
    glEnableVertexAttribArray(ATTRIB_POSITION);
    glEnableVertexAttribArray(ATTRIB_DIFFUSE);
    glEnableVertexAttribArray(ATTRIB_TEXCOORD);
    if (fvf == FVF_SCREEN) {
        glVertexAttribPointer(ATTRIB_POSITION, 4, GL_FLOAT, GL_FALSE, s, Offset(0));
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

}  // namespace

void GlBackend::ForgetLayouts() {
    gl_.BindVertexArray(0);
    for (const Layout& l : layouts_) glDeleteVertexArrays(1, &l.vao);
    layouts_.clear();
}

// Binds the vertex array that points the attributes of `fvf` at `vertices` and takes its
// indices from `indices`, made at first use.
void GlBackend::BindLayout(uint32_t fvf, GLuint vertices, GLuint indices, uint32_t stride) {
    // A deleted buffer's name can come back as another buffer, which the arrays made for
    // the old one do not point at.
    if (ctx_->buffersDeleted != buffersDeletedSeen_) {
        buffersDeletedSeen_ = ctx_->buffersDeleted;
        ForgetLayouts();
    }
    for (const Layout& l : layouts_) {
        if (l.vertices == vertices && l.indices == indices && l.fvf == fvf && l.stride == stride) {
            gl_.BindVertexArray(l.vao);
            return;
        }
    }
    constexpr size_t kMaxLayouts = 32;
    if (layouts_.size() >= kMaxLayouts) ForgetLayouts();
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    gl_.BindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vertices);
    PointAttributes(fvf, stride);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    layouts_.push_back({vertices, indices, fvf, stride, vao});
}

bool GlBackend::PrepareDraw(const DeviceState& s) {
    ResolveTexture(s.textures[0]);
    DrawingTo(s, Antialiased(s), false);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    ApplyViewport(s);
    ApplyFixedState(s);
    ApplySampler(s);
    if (ctx_->texturesDeleted != texturesDeletedSeen_) {
        texturesDeletedSeen_ = ctx_->texturesDeleted;
        gl_.ForgetTexture0();
        textureDirty_ = true;
    }
    const GLuint texture = GlName(s.textures[0]);
    if (textureDirty_) {
        textureDirty_ = false;
        gl_.BindTexture0(texture);
    }
    if (keyDirty_) {
        keyDirty_ = false;
        program_ = programs_.Get(MakeProgramKey(s, texture != 0));
    }
    if (!program_) return false;
    gl_.UseProgram(program_->program);
    SendUniforms(s, *program_);
    return true;
}

Result GlBackend::Draw(const DeviceState& s, const DrawCall& call) {
    // A draw whose program does not build draws nothing; the message said why.
    if (!PrepareDraw(s)) return RESULT_OK;
    const bool wide = call.indexFormat == FMT_INDEX32;
    const GLenum indexType = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const uint32_t isize = wide ? 4 : 2;
    if (!call.vertexData) {
        BindLayout(s.fvf, GlName(s.stream), GlName(s.indices), call.stride);
        glDrawElementsBaseVertex(GlPrimitive(call.type), static_cast<GLsizei>(call.indexCount), indexType,
                                 Offset(static_cast<uintptr_t>(call.startIndex) * isize),
                                 static_cast<GLint>(s.baseVertex));
        return RESULT_OK;
    }
    // Only the vertices minIndex .. + numVertices - 1 are sent, into the stream ring where
    // they fit (the layout then points at the ring and the base vertex picks them out).
    const size_t vertexBytes = static_cast<size_t>(call.numVertices) * call.stride;
    const size_t indexBytes = size_t{call.indexCount} * isize;
    const auto* vertices = static_cast<const uint8_t*>(call.vertexData) + static_cast<size_t>(call.minIndex) * call.stride;
    const size_t v = stream_.Append(vertices, vertexBytes, call.stride);
    const size_t i = v == GlStreamRing::kNone ? v : stream_.Append(call.indexData, indexBytes, isize);
    if (i != GlStreamRing::kNone) {
        BindLayout(s.fvf, stream_.Buffer(), stream_.Buffer(), call.stride);
        glDrawElementsBaseVertex(GlPrimitive(call.type), static_cast<GLsizei>(call.indexCount), indexType, Offset(i),
                                 static_cast<GLint>(v / call.stride) - static_cast<GLint>(call.minIndex));
        return RESULT_OK;
    }
    // Larger draws get fresh storage of their own, which lets the driver keep earlier
    // draws' data without waiting.
    BindLayout(s.fvf, upVertices_, upIndices_, call.stride);
    glBindBuffer(GL_ARRAY_BUFFER, upVertices_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), vertices, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), call.indexData, GL_STREAM_DRAW);
    glDrawElementsBaseVertex(GlPrimitive(call.type), static_cast<GLsizei>(call.indexCount), indexType, nullptr,
                             -static_cast<GLint>(call.minIndex));
    return RESULT_OK;
}

}  // namespace zep::gfx
