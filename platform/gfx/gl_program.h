// The uber-shader program that emulates the fixed-function pipeline, and its uniforms.
#pragma once
#include <epoxy/gl.h>

namespace zep::gfx {

// Attribute locations of the vertex layouts.
enum GlAttrib : GLuint { ATTRIB_POSITION = 0, ATTRIB_NORMAL = 1, ATTRIB_DIFFUSE = 2, ATTRIB_TEXCOORD = 3 };

struct GlProgram {
    GLuint program = 0;

    // Vertex stage.
    GLint screen, screenMap, depthMap, worldView, projection, normalMatrix, normalize;
    GLint lighting, colorVertex, diffuseSrc, specularSrc, ambientSrc, emissiveSrc;
    GLint matDiffuse, matAmbient, matSpecular, matEmissive, matPower, globalAmbient;
    GLint specularEnable, localViewer, lightCount;
    GLint lightType, lightDiffuse, lightSpecular, lightAmbient, lightPos, lightDir, lightAtten, lightSpot;
    GLint texGen, texTransform, texMatrix;
    // Fragment stage.
    GLint tex0, hasTexture, colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2, tfactor;
    GLint alphaTest, alphaFunc, alphaRef, fogMode, fogColor, fogParams, addSpecular;

    // Compiles and links; false (with the log on stderr) when that fails.
    bool Build();
    void Destroy();
};

}  // namespace zep::gfx
