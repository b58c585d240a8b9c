// Fuzz target: any text parsed as a shader script never crashes the parser.
#include <cstddef>
#include <cstdint>
#include <string>

#include "render/shader_manager.h"
#include "render/shader_script.h"
#include "resources/tagged_text.h"
#include "tests/fuzz/fuzz_support.h"

// Reads the input as tagged text and hands each SHADER child of the root to the shader parser, all
// between one start and one stop of the shader manager. Shaders that parse are then recoloured and
// their waves evaluated.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zep::fuzz::QuietReports();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (zep::StartShaderManager() != 0) return 0;
    zep::TaggedDocument doc;
    // c_str() ends at the first NUL, so input bytes after one never reach the parser.
    if (zep::ParseTagged(doc, text.c_str()) == 0 && doc.root) {
        for (size_t i = 0; i < doc.root->ChildCount(); ++i) {
            const zep::TaggedNode* child = doc.root->Child(i);
            if (!zep::IsElement(child, "SHADER")) continue;
            const int32_t h = zep::ParseShader(*child);
            // Refused shaders give a negative handle; GetShader's result is dereferenced below
            // without a null test.
            if (h >= 0) {
                // Recolouring and waves read every parsed field.
                zep::SetShaderColour(h, 0x80FFFFFFu);
                for (const zep::ShaderPass& pass : zep::GetShader(h)->passes) {
                    zep::EvaluateWave(pass.scale, 1.5f);
                    zep::EvaluateWave(pass.tfactorAlphaSource, 1.5f);
                    zep::EvaluateWave(pass.tfactorColorSource, 1.5f);
                }
            }
        }
    }
    zep::StopShaderManager();
    return 0;
}
