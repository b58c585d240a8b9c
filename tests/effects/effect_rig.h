// Test rig for the effects: the rendering core on a scratch data tree, frames, pictures.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "demosys/effect.h"
#include "platform/gfx/device.h"
#include "render/shader_manager.h"
#include "tests/effects/render_world.h"

namespace zep::fxtest {

// Message boxes shown since the rig started.
std::vector<std::string>& Boxes();

// Every item an effect submits, with a copy of its geometry.
struct SubmittedItem {
    RenderItem item;
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
};
std::vector<SubmittedItem>& Submitted();


// The rendering core (display 640x480 windowed 32 bits, resource, shader and image
// managers, the test shaders and their textures) in a scratch working directory, on
// the OpenGL device (pictures) or a recording device (calls only).
class EffectRig : public ::testing::Test {
protected:
    explicit EffectRig(bool gl) : gl_(gl) {}
    void SetUp() override;
    void TearDown() override;

    template <class T>
    static T& Find(const char* name) {
        auto* effect = dynamic_cast<T*>(FindEffect(name));
        EXPECT_NE(effect, nullptr) << name;
        return *effect;
    }

    // One frame at time t: clear to `background`, Render, draw what is queued. Returns
    // what Render answered.
    int Frame(Effect& effect, float t, uint32_t background = 0xFF000000u);
    // The back buffer after the last frame (OpenGL rig only).
    gfx::ReadbackImage Picture();

    bool gl_;
    std::filesystem::path dir_, previousDir_;
};

class GlEffectTest : public EffectRig {
protected:
    GlEffectTest() : EffectRig(true) {}
};

class RecordedEffectTest : public EffectRig {
protected:
    RecordedEffectTest() : EffectRig(false) {}
};

// Compares a picture with tests/golden/effects/<name>.png: at most 0.5 % of the pixels
// may differ by more than 12 in a channel. With ZEP_UPDATE_GOLDEN=1 in the environment
// the reference is written instead (and the test passes).
::testing::AssertionResult MatchesGolden(const gfx::ReadbackImage& picture, const std::string& name);

}  // namespace zep::fxtest
