// DrawQueue throughput: many small items of a few shaders against one large item.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/gfx/recording_backend.h"
#include "render/display.h"
#include "render/resource_manager.h"
#include "render/shader_manager.h"
#include "render/state_cache.h"

namespace {

using namespace zep;

// A device that answers the drawing calls without recording them, so the queue's own
// work (sorting, batching, transforming into the rings, state filtering) is measured.
class QuietBackend final : public gfx::RecordingBackend {
public:
    void StateChanged(const gfx::DeviceState&, gfx::StateKind, uint32_t, uint32_t) override {}
    gfx::Result Draw(const gfx::DeviceState&, const gfx::DrawCall& call) override {
        if (!call.vertexData) triangles += call.primCount;
        return gfx::RESULT_OK;
    }
    uint64_t triangles = 0;
};

QuietBackend* g_device = nullptr;

std::unique_ptr<gfx::Device> MakeQuiet() {
    auto backend = std::make_unique<QuietBackend>();
    g_device = backend.get();
    return gfx::MakeRecordingDevice(std::move(backend));
}

// Item geometry: `triangles` independent triangles over 3 * triangles vertices.
struct Geometry {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    explicit Geometry(uint32_t triangles) : vertices(3 * triangles), indices(3 * triangles) {
        for (uint32_t i = 0; i < 3 * triangles; ++i) {
            // Small triangles inside the view, so both cases rasterise the same pixels.
            vertices[i] = {0.01f * float(i % 7), 0.01f * float(i % 5), 0.5f, 0, 0, 1, 0xFFFFFFFFu, 0, 0};
            indices[i] = static_cast<uint16_t>(i);
        }
    }
};

constexpr uint32_t kTotalTriangles = 4800;

class RenderSetup {
public:
    // gl: the OpenGL device on the offscreen driver; otherwise the quiet device.
    explicit RenderSetup(bool gl) {
        if (gl) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        g_device = nullptr;
        SetDeviceFactory(gl ? nullptr : MakeQuiet);
        InitDirect3D();
        OpenDisplay(640, 480, 32, false, false, nullptr, "bench", false);
        InitResourceManager();
        StartShaderManager();
    }
    ~RenderSetup() {
        StopShaderManager();
        ShutdownResourceManager();
        CloseDevice();
        ShutdownDirect3D();
        SetDeviceFactory(nullptr);
    }
};

// Shaders made on the fly: the built-in "NULL" plus parsed-like records of one pass.
std::vector<int32_t> MakeShaders(int count) {
    std::vector<int32_t> handles;
    for (int i = 0; i < count; ++i) {
        auto* s = new Shader;
        s->name = "BENCH" + std::to_string(i);
        s->passes.resize(1);
        s->passes[0].srcBlend = i % 2 ? 5 : 2;
        s->passes[0].dstBlend = i % 2 ? 2 : 1;
        handles.push_back(AddShader(s));
    }
    return handles;
}

void RunQueue(benchmark::State& state, uint32_t itemTriangles, int shaderCount, bool gl = false) {
    RenderSetup setup(gl);
    if (!GetDevice()) {
        state.SkipWithError("no device");
        return;
    }
    const std::vector<int32_t> shaders = MakeShaders(shaderCount);
    Geometry geometry(itemTriangles);
    const uint32_t itemCount = kTotalTriangles / itemTriangles;
    std::vector<RenderItem> items(itemCount);
    for (uint32_t i = 0; i < itemCount; ++i) {
        RenderItem& item = items[i];
        item.shader = shaders[i % shaders.size()];
        item.vertices = geometry.vertices.data();
        item.indices = geometry.indices.data();
        item.vertexCount = 3 * itemTriangles;
        item.triangleCount = itemTriangles;
        item.sortDistance = float((i * 7919) % 1000);
    }
    if (g_device) g_device->triangles = 0;
    gfx::Device* device = GetDevice();
    for (auto _ : state) {
        for (RenderItem& item : items) QueueItem(&item);
        DrawQueue();
        // On the GL device a frame ends with present, so the drawing is really done.
        if (gl) device->Present();
    }
    if (g_device && g_device->triangles != uint64_t{kTotalTriangles} * state.iterations())
        state.SkipWithError("triangles lost");
    state.counters["items/s"] = benchmark::Counter(double(itemCount), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["triangles/s"] =
        benchmark::Counter(double(kTotalTriangles), benchmark::Counter::kIsIterationInvariantRate);
}

// 2400 items of 2 triangles over 4 shaders.
void BM_DrawQueueSmallItems(benchmark::State& state) { RunQueue(state, 2, 4); }
// 400 items of 12 triangles over 4 shaders.
void BM_DrawQueueMediumItems(benchmark::State& state) { RunQueue(state, 12, 4); }
// One item of all 4800 triangles.
void BM_DrawQueueOneLargeItem(benchmark::State& state) { RunQueue(state, kTotalTriangles, 1); }

// The same on the OpenGL device (offscreen, software rasteriser), one present per queue.
void BM_GlDrawQueueSmallItems(benchmark::State& state) { RunQueue(state, 2, 4, true); }
void BM_GlDrawQueueOneLargeItem(benchmark::State& state) { RunQueue(state, kTotalTriangles, 1, true); }

BENCHMARK(BM_DrawQueueSmallItems);
BENCHMARK(BM_DrawQueueMediumItems);
BENCHMARK(BM_DrawQueueOneLargeItem);
BENCHMARK(BM_GlDrawQueueSmallItems)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GlDrawQueueOneLargeItem)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
