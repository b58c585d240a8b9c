// Test fixture: the rendering core over a recording device, and small picture files.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/gfx/recording_backend.h"
#include "platform/report/message_box.h"
#include "render/display.h"
#include "render/resource_manager.h"
#include "render/shader_manager.h"
#include "render/texture_manager.h"
#include "resources/vfs.h"

namespace zep::test {

// Message boxes shown while a test runs.
inline std::vector<std::string>& Boxes() {
    static std::vector<std::string> boxes;
    return boxes;
}

inline void RecordBox(const char*, const char* text) { Boxes().push_back(text); }

// The device the display object was made of.
inline gfx::RecordingBackend*& CurrentRecorder() {
    static gfx::RecordingBackend* backend = nullptr;
    return backend;
}

// Hooks a test may set before InitDirect3D to shape the adapter.
inline void (*&AdapterSetup())(gfx::RecordingBackend&) {
    static void (*setup)(gfx::RecordingBackend&) = nullptr;
    return setup;
}

// The vertices and indices of one recorded indexed draw from the shared rings (read back
// from the ring memory, so call it right after the draw, before the rings are reused).
struct RingDraw {
    std::vector<gfx::MeshVertex> vertices;
    std::vector<uint16_t> indices;
};

inline RingDraw ReadRingDraw(gfx::RecordingBackend& device, size_t drawIndex) {
    RingDraw out;
    const auto draws = device.CallsOf("DrawIndexedPrimitive");
    const auto setIndices = device.CallsOf("SetIndices");
    if (drawIndex >= draws.size() || drawIndex >= setIndices.size()) return out;
    const uint32_t base = setIndices[drawIndex].args[1];
    const uint32_t count = draws[drawIndex].args[2];
    const uint32_t start = draws[drawIndex].args[3];
    const uint32_t triangles = draws[drawIndex].args[4];
    void* p = nullptr;
    gfx::VertexBuffer* vb = GetVertexBuffer(GetSharedVertexBuffer());
    if (vb && vb->Lock(base * 36, count * 36, &p, 0) == gfx::RESULT_OK) {
        const auto* v = static_cast<const gfx::MeshVertex*>(p);
        out.vertices.assign(v, v + count);
        vb->Unlock();
    }
    gfx::IndexBuffer* ib = GetIndexBuffer(GetSharedIndexBuffer());
    if (ib && ib->Lock(start * 2, triangles * 6, &p, 0) == gfx::RESULT_OK) {
        const auto* i = static_cast<const uint16_t*>(p);
        out.indices.assign(i, i + triangles * 3);
        ib->Unlock();
    }
    return out;
}

inline std::unique_ptr<gfx::Device> MakeRecorder() {
    auto device = gfx::MakeRecordingDevice(nullptr, &CurrentRecorder());
    if (AdapterSetup()) AdapterSetup()(*CurrentRecorder());
    return device;
}

// Writes an uncompressed top-left-origin TGA of solid ARGB pixels (32 bits with alpha,
// else 24).
inline void WriteTga(const std::filesystem::path& path, uint32_t w, uint32_t h, bool alpha,
                     uint32_t argb = 0xFF808080u) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8),
                                static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8),
                                static_cast<uint8_t>(alpha ? 32 : 24),
                                static_cast<uint8_t>(alpha ? 0x28 : 0x20)};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    for (uint32_t i = 0; i < w * h; ++i) {
        const uint8_t px[4] = {static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 8),
                               static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 24)};
        out.write(reinterpret_cast<const char*>(px), alpha ? 4 : 3);
    }
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Display (640x480 windowed, 32 bits), resource manager and shader manager over a
// recording device, run in a scratch working directory.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Boxes().clear();
        SetMessageBoxHook(RecordBox);
        previousDir_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("zep_render_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        VfsInit();
        SetDeviceFactory(MakeRecorder);
        ASSERT_EQ(0, InitDirect3D());
        if (!openDisplay_) return;
        ASSERT_EQ(0, OpenDisplay(640, 480, 32, false, false, nullptr, "test", false));
        ASSERT_EQ(0, InitResourceManager());
        ASSERT_EQ(0, StartShaderManager());
        device().ClearCalls();
    }

    void TearDown() override {
        if (openDisplay_) {
            ShutdownImageManager();
            StopShaderManager();
            ShutdownResourceManager();
            CloseDevice();
        }
        ShutdownDirect3D();
        SetDeviceFactory(nullptr);
        AdapterSetup() = nullptr;
        CurrentRecorder() = nullptr;
        VfsShutdown();
        SetMessageBoxHook(nullptr);
        std::filesystem::current_path(previousDir_);
        std::filesystem::remove_all(dir_);
    }

    gfx::RecordingBackend& device() { return *CurrentRecorder(); }

    bool openDisplay_ = true;
    std::filesystem::path dir_;
    std::filesystem::path previousDir_;
};

}  // namespace zep::test
