// OpenGL backend uniforms: the state's values in their GL form, sent to a program only
// when the program holds an older version of them.
#include <algorithm>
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

}  // namespace

void GlBackend::SendUniforms(const DeviceState& s, GlProgram& p) {
    auto stale = [&](UniformGroup g) {
        if (p.sent[g] == versions_[g]) return false;
        p.sent[g] = versions_[g];
        return true;
    };
    if (stale(GROUP_VIEWPORT)) {
        const Viewport& v = s.viewport;
        if (p.screenMap >= 0)
            glUniform4f(p.screenMap, static_cast<float>(v.x), static_cast<float>(v.y),
                        2.0f / static_cast<float>(v.width), 2.0f / static_cast<float>(v.height));
        const float range = v.maxZ - v.minZ;
        if (p.depthMap >= 0) glUniform2f(p.depthMap, v.minZ, range > 0.0f ? 1.0f / range : 0.0f);
    }
    if (stale(GROUP_TRANSFORMS)) {
        Derived& d = derived_;
        if (d.transforms != versions_[GROUP_TRANSFORMS]) {
            d.transforms = versions_[GROUP_TRANSFORMS];
            d.worldView = MatrixMultiply(s.world, s.view);
            NormalMatrix(d.worldView, d.normal);
        }
        if (p.worldView >= 0) glUniformMatrix4fv(p.worldView, 1, GL_FALSE, &d.worldView.m[0][0]);
        if (p.projection >= 0) glUniformMatrix4fv(p.projection, 1, GL_FALSE, &s.projection.m[0][0]);
        if (p.normalMatrix >= 0) glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, d.normal);
    }
    if (stale(GROUP_TEXTURE_MATRIX) && p.texMatrix >= 0)
        glUniformMatrix4fv(p.texMatrix, 1, GL_FALSE, &s.textureTransforms[0].m[0][0]);
    // The linker drops what the program's outputs do not need (the lit colour of a stage
    // that reads only its alpha), so each uniform is looked at on its own.
    if (stale(GROUP_MATERIAL)) {
        if (p.matDiffuse >= 0) glUniform4fv(p.matDiffuse, 1, &s.material.diffuse.r);
        if (p.matAmbient >= 0) glUniform4fv(p.matAmbient, 1, &s.material.ambient.r);
        if (p.matEmissive >= 0) glUniform4fv(p.matEmissive, 1, &s.material.emissive.r);
        if (p.matSpecular >= 0) glUniform4fv(p.matSpecular, 1, &s.material.specular.r);
        if (p.matPower >= 0) glUniform1f(p.matPower, s.material.power);
        if (p.globalAmbient >= 0) {
            float c[4];
            GlColor4(s.renderStates[RS_AMBIENT], c);
            glUniform4fv(p.globalAmbient, 1, c);
        }
    }
    if (stale(GROUP_LIGHTS) && p.lightCount) {
        Derived& d = derived_;
        if (d.lights != versions_[GROUP_LIGHTS]) {
            d.lights = versions_[GROUP_LIGHTS];
            uint32_t count = 0;
            const Matrix& v = s.view;
            for (uint32_t i = 0; i < kMaxLights; ++i) {
                if (!s.lightOn[i]) continue;
                const Light& l = s.lights[i];
                std::memcpy(d.diffuse[count], &l.diffuse, sizeof d.diffuse[count]);
                std::memcpy(d.specular[count], &l.specular, sizeof d.specular[count]);
                std::memcpy(d.ambient[count], &l.ambient, sizeof d.ambient[count]);
                const Vector3& P = l.position;
                const Vector3& D = l.direction;
                for (int c = 0; c < 3; ++c) {
                    d.pos[count][c] = P.x * v.m[0][c] + P.y * v.m[1][c] + P.z * v.m[2][c] + v.m[3][c];
                    d.dir[count][c] = D.x * v.m[0][c] + D.y * v.m[1][c] + D.z * v.m[2][c];
                }
                float len = std::sqrt(d.dir[count][0] * d.dir[count][0] + d.dir[count][1] * d.dir[count][1] +
                                      d.dir[count][2] * d.dir[count][2]);
                if (len > 0)
                    for (float& c : d.dir[count]) c /= len;
                d.atten[count][0] = l.attenuation0;
                d.atten[count][1] = l.attenuation1;
                d.atten[count][2] = l.attenuation2;
                d.atten[count][3] = l.type == LIGHT_DIRECTIONAL ? 3.4e38f : l.range;
                d.spot[count][0] = std::cos(l.theta * 0.5f);
                d.spot[count][1] = std::cos(l.phi * 0.5f);
                d.spot[count][2] = l.falloff;
                ++count;
            }
            d.lightCount = count;
        }
        // The program's light count is the state's: both come from the enabled lights.
        const auto n = static_cast<GLsizei>(std::min(p.lightCount, d.lightCount));
        if (p.lightDiffuse >= 0) glUniform4fv(p.lightDiffuse, n, &d.diffuse[0][0]);
        if (p.lightAmbient >= 0) glUniform4fv(p.lightAmbient, n, &d.ambient[0][0]);
        if (p.lightSpecular >= 0) glUniform4fv(p.lightSpecular, n, &d.specular[0][0]);
        if (p.lightPos >= 0) glUniform3fv(p.lightPos, n, &d.pos[0][0]);
        if (p.lightDir >= 0) glUniform3fv(p.lightDir, n, &d.dir[0][0]);
        if (p.lightAtten >= 0) glUniform4fv(p.lightAtten, n, &d.atten[0][0]);
        if (p.lightSpot >= 0) glUniform3fv(p.lightSpot, n, &d.spot[0][0]);
    }
    if (stale(GROUP_FACTOR) && p.tfactor >= 0) {
        float c[4];
        GlColor4(s.renderStates[RS_TEXTUREFACTOR], c);
        glUniform4fv(p.tfactor, 1, c);
    }
    if (stale(GROUP_ALPHA_REF) && p.alphaRef >= 0)
        glUniform1f(p.alphaRef, static_cast<float>(s.renderStates[RS_ALPHAREF] & 0xFF));
    if (stale(GROUP_FOG)) {
        float c[4];
        GlColor4(s.renderStates[RS_FOGCOLOR], c);
        if (p.fogColor >= 0) glUniform3fv(p.fogColor, 1, c);
        if (p.fogParams >= 0)
            glUniform3f(p.fogParams, BitsFloat(s.renderStates[RS_FOGSTART]), BitsFloat(s.renderStates[RS_FOGEND]),
                        BitsFloat(s.renderStates[RS_FOGDENSITY]));
    }
}

}  // namespace zep::gfx
