// Scene benchmarks: decoding a million-vertex .3PX against copying its bytes, and the
// cost of Draw per thousand objects (culling, transforms, queueing, batching).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/recording_backend.h"
#include "render/display.h"
#include "render/resource_manager.h"
#include "render/shader_manager.h"
#include "scene/scene.h"
#include "tools/make3px/px_writer.h"

namespace {

using namespace zep;
using namespace zep::make3px;

// A grid of `objects` boxes-worth of geometry, `vertices` vertices each, spread in front
// of a camera looking along -y (half of them off to the sides, for the culling).
std::vector<uint8_t> MakeScene(int objects, uint32_t vertices) {
    PxScene s;
    for (int o = 0; o < objects; ++o) {
        PxObject obj;
        obj.name = std::string("O").append(std::to_string(o));
        // Forty objects to a row, 3 units apart, with later rows farther away. Object 45 lands in
        // column 5 of the second row, at x = (5 - 20) * 3 = -45 and y = -20 - 3 = -23.
        obj.position = {float(o % 40 - 20) * 3.0f, -20.0f - float(o / 40) * 3.0f, 0};
        PxPart p;
        for (uint32_t i = 0; i < vertices; ++i) {
            const float a = float(i) * 0.01f;
            p.positions.push_back({std::cos(a), std::sin(a), float(i % 13) * 0.1f});
            p.normals.push_back({std::cos(a), std::sin(a), 0});
            p.colours.push_back(0xFFFFFFFFu);
            p.u.push_back(float(i % 17) / 17.0f);
            p.v.push_back(float(i % 19) / 19.0f);
        }
        // Writing the test as i + 2 < vertices keeps the unsigned arithmetic from wrapping for
        // counts below 2. 50000 vertices give 16666 triangles and leave the last two vertices
        // unused.
        for (uint32_t i = 0; i + 2 < vertices; i += 3) p.indices.insert(p.indices.end(), {i, i + 1, i + 2});
        obj.parts.push_back(std::move(p));
        s.objects.push_back(std::move(obj));
    }
    // The camera is needed for the drawing benchmark: a scene without one draws nothing at all.
    PxCamera cam;
    cam.name = "c";
    cam.fieldOfView = 90;
    cam.farPlane = 500;
    s.cameras.push_back(cam);
    std::vector<uint8_t> bytes;
    WritePx(s, bytes);
    return bytes;
}

// 20 objects of 50000 vertices: a million vertices.
const std::vector<uint8_t>& MillionVertexFile() {
    // Built on the first call and then shared by both file benchmarks. They call this before their
    // timed loops, so building the file is not measured.
    static const std::vector<uint8_t> bytes = MakeScene(20, 50000);
    return bytes;
}

void BM_CopyMillionVertexFile(benchmark::State& state) {
    const std::vector<uint8_t>& file = MillionVertexFile();
    // Allocated and zero-filled ahead of the loop, so only the memcpy is timed.
    std::vector<uint8_t> copy(file.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), file.data(), file.size());
        // These two calls make the compiler treat the copied bytes as used; without them it could
        // drop the memcpy.
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_CopyMillionVertexFile)->Unit(benchmark::kMillisecond);

// Decoding with the copy as its yardstick: "decode_per_copy" is how many copies of the
// file's bytes one decode costs.
void BM_DecodeMillionVertexFile(benchmark::State& state) {
    const std::vector<uint8_t>& file = MillionVertexFile();
    std::vector<uint8_t> copy(file.size());
    // The yardstick is timed by hand on the same buffer, as the mean of kCopies runs, because the
    // benchmark loop below times only the decoding.
    auto t0 = std::chrono::steady_clock::now();
    constexpr int kCopies = 20;
    for (int i = 0; i < kCopies; ++i) {
        std::memcpy(copy.data(), file.data(), file.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    const double copySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kCopies;
    // One Scene serves the whole loop, so from the second iteration on a read also pays for
    // replacing the previous contents.
    Scene scene;
    double decodeSeconds = 0;
    for (auto _ : state) {
        t0 = std::chrono::steady_clock::now();
        if (scene.ReadBytes(file.data(), file.size()) != 0) state.SkipWithError("read failed");
        decodeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    state.counters["vertices"] = 1e6;
    // Millions of vertices per second: 50 iterations in 2 seconds give 25.
    state.counters["Mvertices_per_s"] = 1e6 * double(state.iterations()) / decodeSeconds / 1e6;
    // Seconds per decode over seconds per copy: 0.04 against 0.01 gives 4.
    state.counters["decode_per_copy"] = decodeSeconds / double(state.iterations()) / copySeconds;
}
BENCHMARK(BM_DecodeMillionVertexFile)->Unit(benchmark::kMillisecond);

// A device that answers the drawing calls without recording them.
class QuietBackend final : public gfx::RecordingBackend {
public:
    void StateChanged(const gfx::DeviceState&, gfx::StateKind, uint32_t, uint32_t) override {}
    gfx::Result Draw(const gfx::DeviceState&, const gfx::DrawCall& call) override {
        // Calls that bring their own vertex data, as opposed to drawing from buffers, are left out
        // of the count.
        if (!call.vertexData) triangles += call.primCount;
        return gfx::RESULT_OK;
    }
    uint64_t triangles = 0;
};

// Borrowed pointer: the device owns the backend, so this may be used only while that device is
// open.
QuietBackend* g_device = nullptr;
std::unique_ptr<gfx::Device> MakeQuiet() {
    auto backend = std::make_unique<QuietBackend>();
    // Taken before the move empties the unique_ptr; the backend object itself stays where it is.
    g_device = backend.get();
    return gfx::MakeRecordingDevice(std::move(backend));
}

// Draw of 1000 objects of 24 vertices (8 triangles) each, about half in view.
void BM_DrawThousandObjects(benchmark::State& state) {
    // Must be set before the display is opened, so that the device comes from MakeQuiet.
    SetDeviceFactory(MakeQuiet);
    if (InitDirect3D() != 0 || OpenDisplay(640, 480, 32, false, false, nullptr, "bench", false) != 0 ||
        InitResourceManager() != 0 || StartShaderManager() != 0) {
        state.SkipWithError("no display");
        return;
    }
    {
        const std::vector<uint8_t> file = MakeScene(1000, 24);
        // Lives in an inner block so that the scene is destroyed before the managers and the
        // device are shut down.
        Scene scene;
        scene.ReadBytes(file.data(), file.size());
        SetFrameTime(0);
        // Zeroed right before the loop, so the average below covers the measured draws only. With
        // nothing culled it would be 1000 * 8 = 8000.
        g_device->triangles = 0;
        for (auto _ : state) scene.Draw();
        state.counters["triangles_per_draw"] = double(g_device->triangles) / double(state.iterations());
        state.counters["objects"] = 1000;
    }
    // Shut down in the reverse order of the start above.
    StopShaderManager();
    ShutdownResourceManager();
    CloseDevice();
    ShutdownDirect3D();
    SetDeviceFactory(nullptr);
}
BENCHMARK(BM_DrawThousandObjects)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
