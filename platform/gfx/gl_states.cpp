// GlDevice states: render, stage, transform, light and material state and their GL form.
#include <cmath>
#include <cstring>

#include "platform/gfx/gl_device_impl.h"

namespace zep::gfx {
namespace {

Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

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

// The classic device's initial states (not the show's own defaults, which its display
// set-up applies on top).
void GlDevice::ResetStates() {
    rs_.fill(0);
    rs_[RS_ZENABLE] = params_.enableAutoDepthStencil ? ZB_TRUE : ZB_FALSE;
    rs_[RS_FILLMODE] = FILL_SOLID;
    rs_[RS_SHADEMODE] = SHADE_GOURAUD;
    rs_[RS_ZWRITEENABLE] = 1;
    rs_[RS_LASTPIXEL] = 1;
    rs_[RS_SRCBLEND] = BLEND_ONE;
    rs_[RS_DESTBLEND] = BLEND_ZERO;
    rs_[RS_CULLMODE] = CULL_CCW;
    rs_[RS_ZFUNC] = CMP_LESSEQUAL;
    rs_[RS_ALPHAFUNC] = CMP_ALWAYS;
    rs_[RS_FOGEND] = FloatBits(1.0f);
    rs_[RS_FOGDENSITY] = FloatBits(1.0f);
    rs_[RS_STENCILFAIL] = rs_[RS_STENCILZFAIL] = rs_[RS_STENCILPASS] = STENCILOP_KEEP;
    rs_[RS_STENCILFUNC] = CMP_ALWAYS;
    rs_[RS_STENCILMASK] = rs_[RS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs_[RS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs_[RS_CLIPPING] = 1;
    rs_[RS_LIGHTING] = 1;
    rs_[RS_COLORVERTEX] = 1;
    rs_[RS_LOCALVIEWER] = 1;
    rs_[RS_DIFFUSEMATERIALSOURCE] = MCS_COLOR1;
    rs_[RS_SPECULARMATERIALSOURCE] = MCS_COLOR2;
    rs_[RS_AMBIENTMATERIALSOURCE] = MCS_MATERIAL;
    rs_[RS_EMISSIVEMATERIALSOURCE] = MCS_MATERIAL;
    rs_[RS_POINTSIZE] = rs_[RS_POINTSIZE_MIN] = rs_[RS_POINTSCALE_A] = FloatBits(1.0f);
    rs_[RS_POINTSIZE_MAX] = FloatBits(64.0f);
    rs_[RS_MULTISAMPLEANTIALIAS] = 1;
    rs_[RS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    rs_[RS_PATCHSEGMENTS] = FloatBits(1.0f);
    rs_[RS_COLORWRITEENABLE] = 0xF;
    rs_[RS_BLENDOP] = BLENDOP_ADD;
    for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
        auto& t = tss_[s];
        t.fill(0);
        t[TSS_COLOROP] = s == 0 ? TOP_MODULATE : TOP_DISABLE;
        t[TSS_COLORARG1] = TA_TEXTURE;
        t[TSS_COLORARG2] = TA_CURRENT;
        t[TSS_ALPHAOP] = s == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
        t[TSS_ALPHAARG1] = TA_TEXTURE;
        t[TSS_ALPHAARG2] = TA_CURRENT;
        t[TSS_TEXCOORDINDEX] = s;
        t[TSS_ADDRESSU] = t[TSS_ADDRESSV] = t[TSS_ADDRESSW] = TADDRESS_WRAP;
        t[TSS_MAGFILTER] = t[TSS_MINFILTER] = TEXF_POINT;
        t[TSS_MIPFILTER] = TEXF_NONE;
        t[TSS_MAXANISOTROPY] = 1;
        t[TSS_COLORARG0] = t[TSS_ALPHAARG0] = t[TSS_RESULTARG] = TA_CURRENT;
    }
    world_ = view_ = projection_ = kIdentityMatrix;
    texMatrix_.fill(kIdentityMatrix);
    material_ = {};
    for (Light& l : lights_) {
        l = {};
        l.type = LIGHT_DIRECTIONAL;
        l.diffuse = {1, 1, 1, 0};
        l.direction = {0, 0, 1};
    }
    lightOn_.fill(false);
    for (GlTexture*& t : textures_) SafeRelease(t);
    fvf_ = FVF_MESH;
    viewport_ = {0, 0, targetWidth_, targetHeight_, 0.0f, 1.0f};
    fixedDirty_ = uniformsDirty_ = transformsDirty_ = lightsDirty_ = samplerDirty_ = viewportDirty_ = true;
    screenUniform_ = -1;
}

// --- setters ---------------------------------------------------------------------------

Result GlDevice::SetRenderState(RenderStateType state, uint32_t value) {
    if (state > kMaxRenderState) return ERR_INVALIDCALL;
    if (rs_[state] == value) return RESULT_OK;
    rs_[state] = value;
    fixedDirty_ = uniformsDirty_ = true;
    return RESULT_OK;
}

Result GlDevice::GetRenderState(RenderStateType state, uint32_t* value) {
    if (state > kMaxRenderState || !value) return ERR_INVALIDCALL;
    *value = rs_[state];
    return RESULT_OK;
}

Result GlDevice::SetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t value) {
    if (stage >= kMaxTextureStages || type > kMaxStageState) return ERR_INVALIDCALL;
    if (tss_[stage][type] == value) return RESULT_OK;
    tss_[stage][type] = value;
    if (stage == 0) uniformsDirty_ = samplerDirty_ = true;
    return RESULT_OK;
}

Result GlDevice::GetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t* value) {
    if (stage >= kMaxTextureStages || type > kMaxStageState || !value) return ERR_INVALIDCALL;
    *value = tss_[stage][type];
    return RESULT_OK;
}

Result GlDevice::SetTransform(TransformStateType type, const Matrix* m) {
    if (!m) return ERR_INVALIDCALL;
    if (type == TS_WORLD) world_ = *m;
    else if (type == TS_VIEW) {
        view_ = *m;
        lightsDirty_ = true;
    } else if (type == TS_PROJECTION) projection_ = *m;
    else if (type >= TS_TEXTURE0 && type <= TS_TEXTURE7) texMatrix_[type - TS_TEXTURE0] = *m;
    else return ERR_INVALIDCALL;
    transformsDirty_ = true;
    return RESULT_OK;
}

Result GlDevice::GetTransform(TransformStateType type, Matrix* m) {
    if (!m) return ERR_INVALIDCALL;
    if (type == TS_WORLD) *m = world_;
    else if (type == TS_VIEW) *m = view_;
    else if (type == TS_PROJECTION) *m = projection_;
    else if (type >= TS_TEXTURE0 && type <= TS_TEXTURE7) *m = texMatrix_[type - TS_TEXTURE0];
    else return ERR_INVALIDCALL;
    return RESULT_OK;
}

Result GlDevice::SetViewport(const Viewport* vp) {
    if (!vp || vp->width == 0 || vp->height == 0) return ERR_INVALIDCALL;
    if (static_cast<uint64_t>(vp->x) + vp->width > targetWidth_ ||
        static_cast<uint64_t>(vp->y) + vp->height > targetHeight_)
        return ERR_INVALIDCALL;
    viewport_ = *vp;
    viewportDirty_ = true;
    return RESULT_OK;
}

Result GlDevice::GetViewport(Viewport* vp) {
    if (!vp) return ERR_INVALIDCALL;
    *vp = viewport_;
    return RESULT_OK;
}

Result GlDevice::SetMaterial(const Material* m) {
    if (!m) return ERR_INVALIDCALL;
    material_ = *m;
    uniformsDirty_ = true;
    return RESULT_OK;
}

Result GlDevice::SetLight(uint32_t index, const Light* light) {
    if (!light || index >= kMaxLights) return ERR_INVALIDCALL;
    if (light->type < LIGHT_POINT || light->type > LIGHT_DIRECTIONAL) return ERR_INVALIDCALL;
    lights_[index] = *light;
    lightsDirty_ = true;
    return RESULT_OK;
}

Result GlDevice::LightEnable(uint32_t index, bool enable) {
    if (index >= kMaxLights) return ERR_INVALIDCALL;
    lightOn_[index] = enable;
    lightsDirty_ = true;
    return RESULT_OK;
}

Result GlDevice::SetTexture(uint32_t stage, Texture* texture) {
    if (stage >= kMaxTextureStages) return ERR_INVALIDCALL;
    auto* t = static_cast<GlTexture*>(texture);
    if (t && !t->Alive()) return ERR_INVALIDCALL;
    if (t) t->AddRef();
    if (textures_[stage]) textures_[stage]->Release();
    textures_[stage] = t;
    if (stage == 0) uniformsDirty_ = true;
    return RESULT_OK;
}

// --- application to GL -----------------------------------------------------------------

void GlDevice::ApplyViewport() {
    if (!viewportDirty_) return;
    viewportDirty_ = false;
    const Viewport& v = viewport_;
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

void GlDevice::ApplyFixedState() {
    if (!fixedDirty_) return;
    fixedDirty_ = false;
    glDisable(GL_SCISSOR_TEST);
    if (rs_[RS_ZENABLE] && depthTarget_) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthMask(rs_[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glDepthFunc(GlCompare(rs_[RS_ZFUNC]));

    if (rs_[RS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        GLenum src = GlBlend(rs_[RS_SRCBLEND]), dst = GlBlend(rs_[RS_DESTBLEND]);
        if (rs_[RS_SRCBLEND] == BLEND_BOTHSRCALPHA) {
            src = GL_SRC_ALPHA;
            dst = GL_ONE_MINUS_SRC_ALPHA;
        } else if (rs_[RS_SRCBLEND] == BLEND_BOTHINVSRCALPHA) {
            src = GL_ONE_MINUS_SRC_ALPHA;
            dst = GL_SRC_ALPHA;
        }
        glBlendFunc(src, dst);
        glBlendEquation(GlBlendOp(rs_[RS_BLENDOP]));
    } else {
        glDisable(GL_BLEND);
    }

    // Culling names the winding on screen with y down; the framebuffer keeps that y
    // direction while GL judges winding with y up, so screen-clockwise is GL-CCW.
    switch (rs_[RS_CULLMODE]) {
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

    switch (rs_[RS_FILLMODE]) {
    case FILL_POINT: glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
    case FILL_WIREFRAME: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
    default: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
    }

    const uint32_t mask = rs_[RS_COLORWRITEENABLE];
    glColorMask((mask & COLORWRITE_RED) != 0, (mask & COLORWRITE_GREEN) != 0, (mask & COLORWRITE_BLUE) != 0,
                (mask & COLORWRITE_ALPHA) != 0);

    if (rs_[RS_STENCILENABLE] && depthTarget_) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GlCompare(rs_[RS_STENCILFUNC]), static_cast<GLint>(rs_[RS_STENCILREF] & 0xFF),
                      rs_[RS_STENCILMASK]);
        glStencilOp(GlStencilOp(rs_[RS_STENCILFAIL]), GlStencilOp(rs_[RS_STENCILZFAIL]),
                    GlStencilOp(rs_[RS_STENCILPASS]));
        glStencilMask(rs_[RS_STENCILWRITEMASK]);
    } else {
        glDisable(GL_STENCIL_TEST);
    }

    if (rs_[RS_DITHERENABLE]) glEnable(GL_DITHER);
    else glDisable(GL_DITHER);
    if (rs_[RS_MULTISAMPLEANTIALIAS]) glEnable(GL_MULTISAMPLE);
    else glDisable(GL_MULTISAMPLE);
}

void GlDevice::ApplySampler() {
    if (!samplerDirty_) return;
    samplerDirty_ = false;
    const auto& t = tss_[0];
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

void GlDevice::ApplyUniforms() {
    const GlProgram& p = program_;
    glUseProgram(p.program);
    if (transformsDirty_) {
        transformsDirty_ = false;
        Matrix wv = Multiply(world_, view_);
        glUniformMatrix4fv(p.worldView, 1, GL_FALSE, &wv.m[0][0]);
        glUniformMatrix4fv(p.projection, 1, GL_FALSE, &projection_.m[0][0]);
        float n[9];
        NormalMatrix(wv, n);
        glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, n);
        glUniformMatrix4fv(p.texMatrix, 1, GL_FALSE, &texMatrix_[0].m[0][0]);
    }
    if (lightsDirty_) {
        lightsDirty_ = false;
        int count = 0;
        GLint type[kMaxLights];
        float diffuse[kMaxLights][4], specular[kMaxLights][4], ambient[kMaxLights][4];
        float pos[kMaxLights][3], dir[kMaxLights][3], atten[kMaxLights][4], spot[kMaxLights][3];
        const Matrix& v = view_;
        for (uint32_t i = 0; i < kMaxLights; ++i) {
            if (!lightOn_[i]) continue;
            const Light& l = lights_[i];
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
        glUniform1i(p.normalize, rs_[RS_NORMALIZENORMALS] != 0);
        glUniform1i(p.lighting, rs_[RS_LIGHTING] != 0);
        glUniform1i(p.colorVertex, rs_[RS_COLORVERTEX] != 0);
        glUniform1i(p.diffuseSrc, static_cast<GLint>(rs_[RS_DIFFUSEMATERIALSOURCE]));
        glUniform1i(p.specularSrc, static_cast<GLint>(rs_[RS_SPECULARMATERIALSOURCE]));
        glUniform1i(p.ambientSrc, static_cast<GLint>(rs_[RS_AMBIENTMATERIALSOURCE]));
        glUniform1i(p.emissiveSrc, static_cast<GLint>(rs_[RS_EMISSIVEMATERIALSOURCE]));
        glUniform4fv(p.matDiffuse, 1, &material_.diffuse.r);
        glUniform4fv(p.matAmbient, 1, &material_.ambient.r);
        glUniform4fv(p.matSpecular, 1, &material_.specular.r);
        glUniform4fv(p.matEmissive, 1, &material_.emissive.r);
        glUniform1f(p.matPower, material_.power);
        float c[4];
        Color4(rs_[RS_AMBIENT], c);
        glUniform4fv(p.globalAmbient, 1, c);
        glUniform1i(p.specularEnable, rs_[RS_SPECULARENABLE] != 0);
        glUniform1i(p.addSpecular, rs_[RS_SPECULARENABLE] != 0);
        glUniform1i(p.localViewer, rs_[RS_LOCALVIEWER] != 0);

        const auto& t = tss_[0];
        glUniform1i(p.texGen, static_cast<GLint>((t[TSS_TEXCOORDINDEX] >> 16) & 3));
        glUniform1i(p.texTransform, static_cast<GLint>(t[TSS_TEXTURETRANSFORMFLAGS] & 0x1FF));
        glUniform1i(p.colorOp, static_cast<GLint>(t[TSS_COLOROP]));
        glUniform1i(p.colorArg1, static_cast<GLint>(t[TSS_COLORARG1]));
        glUniform1i(p.colorArg2, static_cast<GLint>(t[TSS_COLORARG2]));
        glUniform1i(p.alphaOp, static_cast<GLint>(t[TSS_ALPHAOP]));
        glUniform1i(p.alphaArg1, static_cast<GLint>(t[TSS_ALPHAARG1]));
        glUniform1i(p.alphaArg2, static_cast<GLint>(t[TSS_ALPHAARG2]));
        Color4(rs_[RS_TEXTUREFACTOR], c);
        glUniform4fv(p.tfactor, 1, c);
        glUniform1i(p.alphaTest, rs_[RS_ALPHATESTENABLE] != 0);
        glUniform1i(p.alphaFunc, static_cast<GLint>(rs_[RS_ALPHAFUNC]));
        glUniform1f(p.alphaRef, static_cast<float>(rs_[RS_ALPHAREF] & 0xFF));
        GLint fog = 0;
        if (rs_[RS_FOGENABLE]) fog = static_cast<GLint>(rs_[RS_FOGTABLEMODE] ? rs_[RS_FOGTABLEMODE] : rs_[RS_FOGVERTEXMODE]);
        glUniform1i(p.fogMode, fog & 3);
        Color4(rs_[RS_FOGCOLOR], c);
        glUniform3fv(p.fogColor, 1, c);
        glUniform3f(p.fogParams, BitsFloat(rs_[RS_FOGSTART]), BitsFloat(rs_[RS_FOGEND]), BitsFloat(rs_[RS_FOGDENSITY]));
        GlTexture* tex = textures_[0];
        bool bound = tex && tex->Name() != 0;
        glUniform1i(p.hasTexture, bound);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, bound ? tex->Name() : 0);
    }
}

}  // namespace zep::gfx
