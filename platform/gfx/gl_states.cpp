// OpenGL backend states: render, stage, transform, light and material state in their GL form.
#include <cmath>
#include <cstring>

#include "platform/gfx/gl_internal.h"

namespace zep::gfx {
namespace {

// Inverse transpose of the upper 3x3, row-major: what normals are multiplied by.
void NormalMatrix(const Matrix& m, float out[9]) {
    const float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
    const float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
    const float g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
    const float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
    float det = a * A + b * B + c * C;
    if (std::fabs(det) < 1e-20f) det = 1.0f;
    const float s = 1.0f / det;
    // The inverse is (cofactor matrix)^T / det, so its transpose is the cofactors / det.
    const float r[9] = {A * s, B * s, C * s, D * s, E * s, F * s, G * s, H * s, I * s};
    std::memcpy(out, r, sizeof r);
}

void Color4(uint32_t argb, float out[4]) {
    out[0] = static_cast<float>((argb >> 16) & 255) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 255) / 255.0f;
    out[2] = static_cast<float>(argb & 255) / 255.0f;
    out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

GLenum GlCompare(uint32_t f) {
    switch (f) {
    case CMP_NEVER: return GL_NEVER;
    case CMP_LESS: return GL_LESS;
    case CMP_EQUAL: return GL_EQUAL;
    case CMP_LESSEQUAL: return GL_LEQUAL;
    case CMP_GREATER: return GL_GREATER;
    case CMP_NOTEQUAL: return GL_NOTEQUAL;
    case CMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum GlBlend(uint32_t b) {
    switch (b) {
    case BLEND_ZERO: return GL_ZERO;
    case BLEND_ONE: return GL_ONE;
    case BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DESTALPHA: return GL_DST_ALPHA;
    case BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DESTCOLOR: return GL_DST_COLOR;
    case BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

GLenum GlBlendOp(uint32_t op) {
    switch (op) {
    case BLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case BLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case BLENDOP_MIN: return GL_MIN;
    case BLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum GlStencilOp(uint32_t op) {
    switch (op) {
    case STENCILOP_ZERO: return GL_ZERO;
    case STENCILOP_REPLACE: return GL_REPLACE;
    case STENCILOP_INCRSAT: return GL_INCR;
    case STENCILOP_DECRSAT: return GL_DECR;
    case STENCILOP_INVERT: return GL_INVERT;
    case STENCILOP_INCR: return GL_INCR_WRAP;
    case STENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLint GlAddress(uint32_t a) {
    switch (a) {
    case TADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case TADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case TADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case TADDRESS_MIRRORONCE: return epoxy_gl_version() >= 44 ? GL_MIRROR_CLAMP_TO_EDGE : GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

bool IsLinear(uint32_t f) { return f >= TEXF_LINEAR; }

}  // namespace

void GlBackend::AllDirty() {
    fixedDirty_ = uniformsDirty_ = transformsDirty_ = lightsDirty_ = samplerDirty_ = viewportDirty_ = true;
    screenUniform_ = -1;
}

void GlBackend::StateChanged(const DeviceState&, StateKind kind, uint32_t index, uint32_t) {
    switch (kind) {
    case StateKind::Render: fixedDirty_ = uniformsDirty_ = true; break;
    case StateKind::Stage:
        if (index == 0) uniformsDirty_ = samplerDirty_ = true;
        break;
    case StateKind::Transform:
        transformsDirty_ = true;
        if (index == TS_VIEW) lightsDirty_ = true;
        break;
    case StateKind::Viewport: viewportDirty_ = true; break;
    case StateKind::Material: uniformsDirty_ = true; break;
    case StateKind::Light:
    case StateKind::LightEnable: lightsDirty_ = true; break;
    case StateKind::Texture:
        if (index == 0) uniformsDirty_ = true;
        break;
    case StateKind::VertexLayout: fixedDirty_ = true; break;
    case StateKind::Stream:
    case StateKind::Indices: break;
    }
}

// --- application to GL -----------------------------------------------------------------

void GlBackend::ApplyViewport(const DeviceState& s) {
    if (!viewportDirty_) return;
    viewportDirty_ = false;
    const Viewport& v = s.viewport;
    // Framebuffer rows run top-first, so the viewport's y needs no flip.
    glViewport(static_cast<GLint>(v.x), static_cast<GLint>(v.y), static_cast<GLsizei>(v.width),
               static_cast<GLsizei>(v.height));
    glDepthRange(v.minZ, v.maxZ);
    glUseProgram(program_.program);
    glUniform4f(program_.screenMap, static_cast<float>(v.x), static_cast<float>(v.y), 2.0f / static_cast<float>(v.width),
                2.0f / static_cast<float>(v.height));
    float range = v.maxZ - v.minZ;
    glUniform2f(program_.depthMap, v.minZ, range > 0.0f ? 1.0f / range : 0.0f);
}

void GlBackend::ApplyFixedState(const DeviceState& s) {
    if (!fixedDirty_) return;
    fixedDirty_ = false;
    glDisable(GL_SCISSOR_TEST);
    if (s.renderStates[RS_ZENABLE] && s.depthTarget) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthMask(s.renderStates[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glDepthFunc(GlCompare(s.renderStates[RS_ZFUNC]));

    if (s.renderStates[RS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        GLenum src = GlBlend(s.renderStates[RS_SRCBLEND]), dst = GlBlend(s.renderStates[RS_DESTBLEND]);
        if (s.renderStates[RS_SRCBLEND] == BLEND_BOTHSRCALPHA) {
            src = GL_SRC_ALPHA;
            dst = GL_ONE_MINUS_SRC_ALPHA;
        } else if (s.renderStates[RS_SRCBLEND] == BLEND_BOTHINVSRCALPHA) {
            src = GL_ONE_MINUS_SRC_ALPHA;
            dst = GL_SRC_ALPHA;
        }
        glBlendFunc(src, dst);
        glBlendEquation(GlBlendOp(s.renderStates[RS_BLENDOP]));
    } else {
        glDisable(GL_BLEND);
    }

    // Culling names the winding on screen with y down; the framebuffer keeps that y
    // direction while GL judges winding with y up, so screen-clockwise is GL-CCW.
    switch (s.renderStates[RS_CULLMODE]) {
    case CULL_CW:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        break;
    case CULL_CCW:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        break;
    default:
        glDisable(GL_CULL_FACE);
        break;
    }

    switch (s.renderStates[RS_FILLMODE]) {
    case FILL_POINT: glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
    case FILL_WIREFRAME: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
    default: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
    }

    const uint32_t mask = s.renderStates[RS_COLORWRITEENABLE];
    glColorMask((mask & COLORWRITE_RED) != 0, (mask & COLORWRITE_GREEN) != 0, (mask & COLORWRITE_BLUE) != 0,
                (mask & COLORWRITE_ALPHA) != 0);

    if (s.renderStates[RS_STENCILENABLE] && s.depthTarget) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GlCompare(s.renderStates[RS_STENCILFUNC]), static_cast<GLint>(s.renderStates[RS_STENCILREF] & 0xFF),
                      s.renderStates[RS_STENCILMASK]);
        glStencilOp(GlStencilOp(s.renderStates[RS_STENCILFAIL]), GlStencilOp(s.renderStates[RS_STENCILZFAIL]),
                    GlStencilOp(s.renderStates[RS_STENCILPASS]));
        glStencilMask(s.renderStates[RS_STENCILWRITEMASK]);
    } else {
        glDisable(GL_STENCIL_TEST);
    }

    if (s.renderStates[RS_DITHERENABLE]) glEnable(GL_DITHER);
    else glDisable(GL_DITHER);
    // Antialiasing smooths 3D geometry; pre-transformed quads are laid on pixel centres
    // and stay as they are (a full-screen quad would otherwise lose half its edge rows).
    if (s.renderStates[RS_MULTISAMPLEANTIALIAS] && s.fvf == FVF_MESH) glEnable(GL_MULTISAMPLE);
    else glDisable(GL_MULTISAMPLE);
}

void GlBackend::ApplySampler(const DeviceState& s) {
    if (!samplerDirty_) return;
    samplerDirty_ = false;
    const auto& t = s.stageStates[0];
    const bool minLinear = IsLinear(t[TSS_MINFILTER]);
    GLint minFilter;
    switch (t[TSS_MIPFILTER]) {
    case TEXF_NONE: minFilter = minLinear ? GL_LINEAR : GL_NEAREST; break;
    case TEXF_POINT: minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
    default: minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
    }
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, minFilter);
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, IsLinear(t[TSS_MAGFILTER]) ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GlAddress(t[TSS_ADDRESSU]));
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GlAddress(t[TSS_ADDRESSV]));
    glSamplerParameterf(sampler_, GL_TEXTURE_LOD_BIAS, BitsFloat(t[TSS_MIPMAPLODBIAS]));
    glSamplerParameterf(sampler_, GL_TEXTURE_MIN_LOD, static_cast<float>(t[TSS_MAXMIPLEVEL]));
    float border[4];
    Color4(t[TSS_BORDERCOLOR], border);
    glSamplerParameterfv(sampler_, GL_TEXTURE_BORDER_COLOR, border);
}

void GlBackend::ApplyUniforms(const DeviceState& s) {
    const GlProgram& p = program_;
    glUseProgram(p.program);
    if (transformsDirty_) {
        transformsDirty_ = false;
        const Matrix wv = MatrixMultiply(s.world, s.view);
        glUniformMatrix4fv(p.worldView, 1, GL_FALSE, &wv.m[0][0]);
        glUniformMatrix4fv(p.projection, 1, GL_FALSE, &s.projection.m[0][0]);
        float n[9];
        NormalMatrix(wv, n);
        glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, n);
        glUniformMatrix4fv(p.texMatrix, 1, GL_FALSE, &s.textureTransforms[0].m[0][0]);
    }
    if (lightsDirty_) {
        lightsDirty_ = false;
        int count = 0;
        GLint type[kMaxLights];
        float diffuse[kMaxLights][4], specular[kMaxLights][4], ambient[kMaxLights][4];
        float pos[kMaxLights][3], dir[kMaxLights][3], atten[kMaxLights][4], spot[kMaxLights][3];
        const Matrix& v = s.view;
        for (uint32_t i = 0; i < kMaxLights; ++i) {
            if (!s.lightOn[i]) continue;
            const Light& l = s.lights[i];
            type[count] = static_cast<GLint>(l.type);
            std::memcpy(diffuse[count], &l.diffuse, sizeof diffuse[count]);
            std::memcpy(specular[count], &l.specular, sizeof specular[count]);
            std::memcpy(ambient[count], &l.ambient, sizeof ambient[count]);
            const Vector3& P = l.position;
            const Vector3& D = l.direction;
            for (int c = 0; c < 3; ++c) {
                pos[count][c] = P.x * v.m[0][c] + P.y * v.m[1][c] + P.z * v.m[2][c] + v.m[3][c];
                dir[count][c] = D.x * v.m[0][c] + D.y * v.m[1][c] + D.z * v.m[2][c];
            }
            float len = std::sqrt(dir[count][0] * dir[count][0] + dir[count][1] * dir[count][1] +
                                  dir[count][2] * dir[count][2]);
            if (len > 0)
                for (float& c : dir[count]) c /= len;
            atten[count][0] = l.attenuation0;
            atten[count][1] = l.attenuation1;
            atten[count][2] = l.attenuation2;
            atten[count][3] = l.type == LIGHT_DIRECTIONAL ? 3.4e38f : l.range;
            spot[count][0] = std::cos(l.theta * 0.5f);
            spot[count][1] = std::cos(l.phi * 0.5f);
            spot[count][2] = l.falloff;
            ++count;
        }
        glUniform1i(p.lightCount, count);
        if (count) {
            glUniform1iv(p.lightType, count, type);
            glUniform4fv(p.lightDiffuse, count, &diffuse[0][0]);
            glUniform4fv(p.lightSpecular, count, &specular[0][0]);
            glUniform4fv(p.lightAmbient, count, &ambient[0][0]);
            glUniform3fv(p.lightPos, count, &pos[0][0]);
            glUniform3fv(p.lightDir, count, &dir[0][0]);
            glUniform4fv(p.lightAtten, count, &atten[0][0]);
            glUniform3fv(p.lightSpot, count, &spot[0][0]);
        }
    }
    if (uniformsDirty_) {
        uniformsDirty_ = false;
        glUniform1i(p.normalize, s.renderStates[RS_NORMALIZENORMALS] != 0);
        glUniform1i(p.lighting, s.renderStates[RS_LIGHTING] != 0);
        glUniform1i(p.colorVertex, s.renderStates[RS_COLORVERTEX] != 0);
        glUniform1i(p.diffuseSrc, static_cast<GLint>(s.renderStates[RS_DIFFUSEMATERIALSOURCE]));
        glUniform1i(p.specularSrc, static_cast<GLint>(s.renderStates[RS_SPECULARMATERIALSOURCE]));
        glUniform1i(p.ambientSrc, static_cast<GLint>(s.renderStates[RS_AMBIENTMATERIALSOURCE]));
        glUniform1i(p.emissiveSrc, static_cast<GLint>(s.renderStates[RS_EMISSIVEMATERIALSOURCE]));
        glUniform4fv(p.matDiffuse, 1, &s.material.diffuse.r);
        glUniform4fv(p.matAmbient, 1, &s.material.ambient.r);
        glUniform4fv(p.matSpecular, 1, &s.material.specular.r);
        glUniform4fv(p.matEmissive, 1, &s.material.emissive.r);
        glUniform1f(p.matPower, s.material.power);
        float c[4];
        Color4(s.renderStates[RS_AMBIENT], c);
        glUniform4fv(p.globalAmbient, 1, c);
        glUniform1i(p.specularEnable, s.renderStates[RS_SPECULARENABLE] != 0);
        glUniform1i(p.addSpecular, s.renderStates[RS_SPECULARENABLE] != 0);
        glUniform1i(p.localViewer, s.renderStates[RS_LOCALVIEWER] != 0);

        const auto& t = s.stageStates[0];
        glUniform1i(p.texGen, static_cast<GLint>((t[TSS_TEXCOORDINDEX] >> 16) & 3));
        glUniform1i(p.texTransform, static_cast<GLint>(t[TSS_TEXTURETRANSFORMFLAGS] & 0x1FF));
        glUniform1i(p.colorOp, static_cast<GLint>(t[TSS_COLOROP]));
        glUniform1i(p.colorArg1, static_cast<GLint>(t[TSS_COLORARG1]));
        glUniform1i(p.colorArg2, static_cast<GLint>(t[TSS_COLORARG2]));
        glUniform1i(p.alphaOp, static_cast<GLint>(t[TSS_ALPHAOP]));
        glUniform1i(p.alphaArg1, static_cast<GLint>(t[TSS_ALPHAARG1]));
        glUniform1i(p.alphaArg2, static_cast<GLint>(t[TSS_ALPHAARG2]));
        Color4(s.renderStates[RS_TEXTUREFACTOR], c);
        glUniform4fv(p.tfactor, 1, c);
        glUniform1i(p.alphaTest, s.renderStates[RS_ALPHATESTENABLE] != 0);
        glUniform1i(p.alphaFunc, static_cast<GLint>(s.renderStates[RS_ALPHAFUNC]));
        glUniform1f(p.alphaRef, static_cast<float>(s.renderStates[RS_ALPHAREF] & 0xFF));
        GLint fog = 0;
        if (s.renderStates[RS_FOGENABLE]) fog = static_cast<GLint>(s.renderStates[RS_FOGTABLEMODE] ? s.renderStates[RS_FOGTABLEMODE] : s.renderStates[RS_FOGVERTEXMODE]);
        glUniform1i(p.fogMode, fog & 3);
        Color4(s.renderStates[RS_FOGCOLOR], c);
        glUniform3fv(p.fogColor, 1, c);
        glUniform3f(p.fogParams, BitsFloat(s.renderStates[RS_FOGSTART]), BitsFloat(s.renderStates[RS_FOGEND]), BitsFloat(s.renderStates[RS_FOGDENSITY]));
        const GLuint tex = GlName(s.textures[0]);
        const bool bound = tex != 0;
        glUniform1i(p.hasTexture, bound);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex);
    }
}

}  // namespace zep::gfx
