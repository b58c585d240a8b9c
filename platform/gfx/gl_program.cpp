// The uber-shader: fixed-function transform, lighting, texture stage 0, alpha test and fog.
#include "platform/gfx/gl_program.h"

#include <cstdio>

namespace zep::gfx {
namespace {

// Conventions: matrices arrive as the row-major row-vector matrices of the device, which
// GLSL reads as their transposes, so `M * v` is the row-vector product v x M. Clip y is
// negated so that framebuffer row 0 is the top of the picture; clip z is mapped from
// 0..w to -w..w.
const char* kVertexSource = R"(#version 330 core
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec2 aTex;

uniform bool uScreen;
uniform vec4 uScreenMap;   // viewport x, y, 2 / width, 2 / height
uniform vec2 uDepthMap;    // minZ, 1 / (maxZ - minZ) (0 when the range is empty)
uniform mat4 uWorldView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
uniform bool uNormalize;

uniform bool uLighting;
uniform bool uColorVertex;
uniform int uDiffuseSrc;
uniform int uSpecularSrc;
uniform int uAmbientSrc;
uniform int uEmissiveSrc;
uniform vec4 uMatDiffuse;
uniform vec4 uMatAmbient;
uniform vec4 uMatSpecular;
uniform vec4 uMatEmissive;
uniform float uMatPower;
uniform vec4 uGlobalAmbient;
uniform bool uSpecularEnable;
uniform bool uLocalViewer;
uniform int uLightCount;
uniform int uLightType[8];
uniform vec4 uLightDiffuse[8];
uniform vec4 uLightSpecular[8];
uniform vec4 uLightAmbient[8];
uniform vec3 uLightPos[8];    // camera space
uniform vec3 uLightDir[8];    // camera space, normalised, pointing away from the light
uniform vec4 uLightAtten[8];  // attenuation 0, 1, 2, range
uniform vec3 uLightSpot[8];   // cos(theta / 2), cos(phi / 2), falloff

uniform int uTexGen;          // 0 coordinates, 1 camera normal, 2 camera position, 3 reflection
uniform int uTexTransform;    // coordinate count (0: no transform), +256 projected
uniform mat4 uTexMatrix;

out vec4 vDiffuse;
out vec4 vSpecular;
out vec3 vTex;
out float vFogDepth;

vec4 Source(int src, vec4 material) {
    if (uColorVertex && src == 1) return aDiffuse;
    return material;  // the layouts carry no specular colour, so colour 2 falls back too
}

void main() {
    vec3 camPos = vec3(0.0);
    vec3 camNormal = vec3(0.0, 0.0, 1.0);
    if (uScreen) {
        float w = aPos.w > 0.0 ? 1.0 / aPos.w : 1.0;
        float x = (aPos.x + 0.5 - uScreenMap.x) * uScreenMap.z - 1.0;
        float y = (aPos.y + 0.5 - uScreenMap.y) * uScreenMap.w - 1.0;
        float z = uDepthMap.y > 0.0 ? (aPos.z - uDepthMap.x) * uDepthMap.y : aPos.z;
        gl_Position = vec4(x * w, y * w, (2.0 * z - 1.0) * w, w);
        vDiffuse = aDiffuse;
        vSpecular = vec4(0.0);
        vFogDepth = w;
    } else {
        vec4 cam = uWorldView * vec4(aPos.xyz, 1.0);
        camPos = cam.xyz;
        vec4 clip = uProjection * cam;
        // Half a pixel right and down: the classic rasteriser puts pixel centres on
        // integer screen coordinates, GL on half-integers.
        gl_Position = vec4(clip.x + clip.w * uScreenMap.z * 0.5, -clip.y + clip.w * uScreenMap.w * 0.5,
                           2.0 * clip.z - clip.w, clip.w);
        camNormal = uNormalMatrix * aNormal;
        if (uNormalize) camNormal = normalize(camNormal);
        vFogDepth = camPos.z;
        if (uLighting) {
            vec4 md = Source(uDiffuseSrc, uMatDiffuse);
            vec4 ms = Source(uSpecularSrc, uMatSpecular);
            vec4 ma = Source(uAmbientSrc, uMatAmbient);
            vec4 me = Source(uEmissiveSrc, uMatEmissive);
            vec3 ambient = uGlobalAmbient.rgb;
            vec3 diffuse = vec3(0.0);
            vec3 specular = vec3(0.0);
            vec3 toViewer = uLocalViewer ? normalize(-camPos) : vec3(0.0, 0.0, -1.0);
            for (int i = 0; i < uLightCount; ++i) {
                vec3 L;
                float atten = 1.0;
                if (uLightType[i] == 3) {
                    L = -uLightDir[i];
                } else {
                    vec3 d = uLightPos[i] - camPos;
                    float dist = length(d);
                    if (dist > uLightAtten[i].w) continue;
                    L = dist > 0.0 ? d / dist : vec3(0.0, 0.0, -1.0);
                    float den = uLightAtten[i].x + uLightAtten[i].y * dist + uLightAtten[i].z * dist * dist;
                    atten = den > 0.0 ? 1.0 / den : 1.0;
                    if (uLightType[i] == 2) {
                        float rho = dot(uLightDir[i], -L);
                        float cosTheta = uLightSpot[i].x, cosPhi = uLightSpot[i].y;
                        float spot;
                        if (rho > cosTheta) spot = 1.0;
                        else if (rho <= cosPhi) spot = 0.0;
                        else spot = pow(max((rho - cosPhi) / max(cosTheta - cosPhi, 1e-6), 0.0), uLightSpot[i].z);
                        atten *= spot;
                    }
                }
                ambient += atten * uLightAmbient[i].rgb;
                float nl = dot(camNormal, L);
                if (nl > 0.0) {
                    diffuse += atten * nl * uLightDiffuse[i].rgb;
                    if (uSpecularEnable) {
                        vec3 h = normalize(toViewer + L);
                        float nh = dot(camNormal, h);
                        if (nh > 0.0 && uMatPower > 0.0)
                            specular += atten * pow(nh, uMatPower) * uLightSpecular[i].rgb;
                    }
                }
            }
            vec3 colour = me.rgb + ma.rgb * ambient + md.rgb * diffuse;
            vDiffuse = clamp(vec4(colour, md.a), 0.0, 1.0);
            vSpecular = clamp(vec4(ms.rgb * specular, ms.a), 0.0, 1.0);
        } else {
            vDiffuse = aDiffuse;
            vSpecular = vec4(0.0);
        }
    }

    vec4 tc;
    if (uTexGen == 1) tc = vec4(camNormal, 1.0);
    else if (uTexGen == 2) tc = vec4(camPos, 1.0);
    else if (uTexGen == 3) {
        vec3 e = uLocalViewer ? normalize(-camPos) : vec3(0.0, 0.0, -1.0);
        vec3 n = normalize(camNormal);
        tc = vec4(2.0 * dot(e, n) * n - e, 1.0);
    } else tc = vec4(aTex, 1.0, 0.0);
    int count = uTexTransform & 255;
    if (count != 0) {
        tc = uTexMatrix * tc;
        float q = 1.0;
        if ((uTexTransform & 256) != 0 && count >= 2) q = tc[count - 1];
        vTex = vec3(tc.xy, q);
    } else {
        vTex = vec3(tc.xy, 1.0);
    }
}
)";

const char* kFragmentSource = R"(#version 330 core
in vec4 vDiffuse;
in vec4 vSpecular;
in vec3 vTex;
in float vFogDepth;
out vec4 fragColour;

uniform sampler2D uTex0;
uniform bool uHasTexture;
uniform int uColorOp;
uniform int uColorArg1;
uniform int uColorArg2;
uniform int uAlphaOp;
uniform int uAlphaArg1;
uniform int uAlphaArg2;
uniform vec4 uTFactor;
uniform bool uAlphaTest;
uniform int uAlphaFunc;
uniform float uAlphaRef;    // 0..255
uniform int uFogMode;       // 0 none, 1 exp, 2 exp2, 3 linear
uniform vec3 uFogColor;
uniform vec3 uFogParams;    // start, end, density
uniform bool uAddSpecular;

vec4 Arg(int a, vec4 tex) {
    vec4 v;
    int sel = a & 15;
    if (sel == 0) v = vDiffuse;
    else if (sel == 1) v = vDiffuse;   // current at stage 0 is the diffuse colour
    else if (sel == 2) v = tex;
    else if (sel == 3) v = uTFactor;
    else if (sel == 4) v = vSpecular;
    else v = vec4(0.0);
    if ((a & 16) != 0) v = 1.0 - v;
    if ((a & 32) != 0) v = vec4(v.a);
    return v;
}

vec4 Op(int op, vec4 a1, vec4 a2, vec4 tex) {
    if (op == 2) return a1;
    if (op == 3) return a2;
    if (op == 4) return a1 * a2;
    if (op == 5) return min(a1 * a2 * 2.0, 1.0);
    if (op == 6) return min(a1 * a2 * 4.0, 1.0);
    if (op == 7) return min(a1 + a2, 1.0);
    if (op == 8) return clamp(a1 + a2 - 0.5, 0.0, 1.0);
    if (op == 9) return clamp((a1 + a2 - 0.5) * 2.0, 0.0, 1.0);
    if (op == 10) return clamp(a1 - a2, 0.0, 1.0);
    if (op == 11) return clamp(a1 + a2 - a1 * a2, 0.0, 1.0);
    if (op == 12) return mix(a2, a1, vDiffuse.a);
    if (op == 13) return mix(a2, a1, tex.a);
    if (op == 14) return mix(a2, a1, uTFactor.a);
    if (op == 15) return clamp(a1 + a2 * (1.0 - tex.a), 0.0, 1.0);
    if (op == 16) return mix(a2, a1, vDiffuse.a);
    return vDiffuse;  // disabled, or an operation without emulation
}

bool Compare(int func, float a, float ref) {
    if (func == 1) return false;
    if (func == 2) return a < ref;
    if (func == 3) return a == ref;
    if (func == 4) return a <= ref;
    if (func == 5) return a > ref;
    if (func == 6) return a != ref;
    if (func == 7) return a >= ref;
    return true;
}

void main() {
    // A stage reading the texture with none bound reads opaque white.
    vec4 tex = vec4(1.0);
    if (uHasTexture) tex = texture(uTex0, vTex.xy / vTex.z);
    vec4 colour = vDiffuse;
    if (uColorOp != 1) {
        colour.rgb = Op(uColorOp, Arg(uColorArg1, tex), Arg(uColorArg2, tex), tex).rgb;
        if (uAlphaOp != 1) colour.a = Op(uAlphaOp, Arg(uAlphaArg1, tex), Arg(uAlphaArg2, tex), tex).a;
    }
    if (uAddSpecular) colour.rgb = min(colour.rgb + vSpecular.rgb, 1.0);
    if (uAlphaTest && !Compare(uAlphaFunc, floor(colour.a * 255.0 + 0.5), uAlphaRef)) discard;
    if (uFogMode != 0) {
        float d = abs(vFogDepth);
        float f;
        if (uFogMode == 3) {
            float span = uFogParams.y - uFogParams.x;
            f = span != 0.0 ? (uFogParams.y - d) / span : (d < uFogParams.y ? 1.0 : 0.0);
        } else if (uFogMode == 1) {
            f = exp(-uFogParams.z * d);
        } else {
            float e = uFogParams.z * d;
            f = exp(-e * e);
        }
        colour.rgb = mix(uFogColor, colour.rgb, clamp(f, 0.0, 1.0));
    }
    fragColour = colour;
}
)";

GLuint Compile(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        GLsizei n = 0;
        glGetShaderInfoLog(s, sizeof log, &n, log);
        std::fprintf(stderr, "gl shader: %.*s\n", static_cast<int>(n), log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

bool GlProgram::Build() {
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexSource);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentSource);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, ATTRIB_POSITION, "aPos");
    glBindAttribLocation(program, ATTRIB_NORMAL, "aNormal");
    glBindAttribLocation(program, ATTRIB_DIFFUSE, "aDiffuse");
    glBindAttribLocation(program, ATTRIB_TEXCOORD, "aTex");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        GLsizei n = 0;
        glGetProgramInfoLog(program, sizeof log, &n, log);
        std::fprintf(stderr, "gl program: %.*s\n", static_cast<int>(n), log);
        Destroy();
        return false;
    }
    auto u = [this](const char* name) { return glGetUniformLocation(program, name); };
    screen = u("uScreen");
    screenMap = u("uScreenMap");
    depthMap = u("uDepthMap");
    worldView = u("uWorldView");
    projection = u("uProjection");
    normalMatrix = u("uNormalMatrix");
    normalize = u("uNormalize");
    lighting = u("uLighting");
    colorVertex = u("uColorVertex");
    diffuseSrc = u("uDiffuseSrc");
    specularSrc = u("uSpecularSrc");
    ambientSrc = u("uAmbientSrc");
    emissiveSrc = u("uEmissiveSrc");
    matDiffuse = u("uMatDiffuse");
    matAmbient = u("uMatAmbient");
    matSpecular = u("uMatSpecular");
    matEmissive = u("uMatEmissive");
    matPower = u("uMatPower");
    globalAmbient = u("uGlobalAmbient");
    specularEnable = u("uSpecularEnable");
    localViewer = u("uLocalViewer");
    lightCount = u("uLightCount");
    lightType = u("uLightType");
    lightDiffuse = u("uLightDiffuse");
    lightSpecular = u("uLightSpecular");
    lightAmbient = u("uLightAmbient");
    lightPos = u("uLightPos");
    lightDir = u("uLightDir");
    lightAtten = u("uLightAtten");
    lightSpot = u("uLightSpot");
    texGen = u("uTexGen");
    texTransform = u("uTexTransform");
    texMatrix = u("uTexMatrix");
    tex0 = u("uTex0");
    hasTexture = u("uHasTexture");
    colorOp = u("uColorOp");
    colorArg1 = u("uColorArg1");
    colorArg2 = u("uColorArg2");
    alphaOp = u("uAlphaOp");
    alphaArg1 = u("uAlphaArg1");
    alphaArg2 = u("uAlphaArg2");
    tfactor = u("uTFactor");
    alphaTest = u("uAlphaTest");
    alphaFunc = u("uAlphaFunc");
    alphaRef = u("uAlphaRef");
    fogMode = u("uFogMode");
    fogColor = u("uFogColor");
    fogParams = u("uFogParams");
    addSpecular = u("uAddSpecular");
    glUseProgram(program);
    glUniform1i(tex0, 0);
    return true;
}

void GlProgram::Destroy() {
    if (program) glDeleteProgram(program);
    program = 0;
}

}  // namespace zep::gfx
