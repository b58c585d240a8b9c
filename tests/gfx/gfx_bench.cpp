// Frame-rate benchmark of the OpenGL device: an empty frame and 20,000 lit textured
// triangles streamed through dynamic vertex and index rings, at 640x480.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/gl_device.h"
#include "platform/gfx/png_writer.h"

namespace {

using namespace zep::gfx;

// Times two kinds of frame on one OpenGL device and prints how many times faster the empty one is.
// main creates the device before any benchmark runs, and both benchmarks use it through this
// global. Each counts its frames, reads the back buffer so that queued work is finished, and
// leaves its rate in a global for main's last line. The lit benchmark rebuilds its geometry for
// every batch and streams it through two Ring buffers, so it measures buffer traffic as well as
// drawing.
std::unique_ptr<Device> g_dev;
// Zero means the benchmark did not run. If the library calls a benchmark function several times,
// the last call's rate stays.
double g_emptyFps = 0, g_litFps = 0;

// A batch takes 26 x 21 = 546 vertices, or 19656 bytes, so 27 batches fit and the 28th wraps.
constexpr uint32_t kVertexRingBytes = 540000;  // 15000 vertices of 36 bytes
// A batch takes 3000 indices, or 6000 bytes, so the ring holds exactly the 20 batches of one
// frame.
constexpr uint32_t kIndexRingBytes = 120000;   // 60000 16-bit indices
constexpr int kGridW = 25, kGridH = 20;        // 500 quads = 1000 triangles a batch
constexpr int kBatches = 20;                   // 20,000 triangles a frame

// A ring over one dynamic buffer: no-overwrite locks, a discard lock when it wraps.
template <typename Buffer>
struct Ring {
    Buffer* buffer = nullptr;
    uint32_t size = 0, position = 0;
    // Returns a place for bytes and its byte offset, or null with the offset left unset. A request
    // must not exceed size, since wrapping only goes back to 0. Each successful lock must be
    // unlocked before the draw that uses it.
    void* Lock(uint32_t bytes, uint32_t* offset) {
        uint32_t flags = LOCK_NOOVERWRITE;
        // A block is never split across the end; the unused tail is skipped. Discard lets the
        // driver supply fresh memory while earlier draws still read the old contents, and the
        // no-overwrite promise holds because positions only grow between wraps.
        if (position + bytes > size) {
            position = 0;
            flags = LOCK_DISCARD;
        }
        void* p = nullptr;
        if (Failed(buffer->Lock(position, bytes, &p, flags))) return nullptr;
        *offset = position;
        position += bytes;
        return p;
    }
};

void Frame(bool empty) {
    g_dev->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF203040u, 1.0f, 0);
    g_dev->BeginScene();
    (void)empty;
    g_dev->EndScene();
    g_dev->Present();
}

void BM_EmptyFrame(benchmark::State& state) {
    auto start = std::chrono::steady_clock::now();
    int64_t frames = 0;
    for (auto _ : state) {
        Frame(true);
        ++frames;
    }
    ReadbackImage img;
    g_dev->ReadBackBuffer(&img);  // waits for the queued frames
    // Taken after the read-back, so this rate includes the time to finish the queued frames. The
    // fps counter below divides by the library's own loop time, which does not.
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_emptyFps = frames / s;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
// Wall-clock time is used because waiting for the graphics driver does not show up as CPU time.
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_LitTexturedTriangles(benchmark::State& state) {
    Device& d = *g_dev;
    Ring<VertexBuffer> vr;
    Ring<IndexBuffer> ir;
    vr.size = kVertexRingBytes;
    ir.size = kIndexRingBytes;
    d.CreateVertexBuffer(kVertexRingBytes, USAGE_WRITEONLY | USAGE_DYNAMIC, FVF_MESH, POOL_DEFAULT, &vr.buffer);
    d.CreateIndexBuffer(kIndexRingBytes, USAGE_WRITEONLY | USAGE_DYNAMIC, FMT_INDEX16, POOL_DEFAULT, &ir.buffer);
    Texture* tex = nullptr;
    // A level count of 0 asks for the full mipmap chain, nine levels from 256 down to 1, each
    // filled by the loop below.
    d.CreateTexture(256, 256, 0, 0, FMT_A8R8G8B8, POOL_MANAGED, &tex);
    for (uint32_t level = 0; tex && level < tex->GetLevelCount(); ++level) {
        SurfaceDesc desc;
        LockedRect lr;
        tex->GetLevelDesc(level, &desc);
        if (Failed(tex->LockRect(level, &lr, nullptr, 0))) break;
        // Bit 3 of x ^ y makes a checkerboard of 8-texel squares, white and grey. Levels of 8x8
        // and smaller never set that bit and are all grey. The row step comes from the pitch, in
        // 32-bit texels.
        for (uint32_t y = 0; y < desc.height; ++y)
            for (uint32_t x = 0; x < desc.width; ++x)
                static_cast<uint32_t*>(lr.bits)[y * (lr.pitch / 4) + x] = ((x ^ y) & 8) ? 0xFFFFFFFFu : 0xFF808080u;
        tex->UnlockRect(level);
    }
    if (!vr.buffer || !ir.buffer || !tex) {
        state.SkipWithError("resources");
        return;
    }

    // 60 degrees across, aspect 0.75; the sheets lie 4.4 units in front of the camera.
    const float xs = 1.0f / std::tan(0.5235988f), ys = xs / 0.75f, q = 100.0f / 99.9f;
    // Row-vector layout with depth from 0 to 1: with q = far / (far - near), near 0.1 and far 100,
    // a z of 0.1 maps to 0 and a z of 100 to 1.
    Matrix proj{{{xs, 0, 0, 0}, {0, ys, 0, 0}, {0, 0, q, 1}, {0, 0, -0.1f * q, 0}}};
    Matrix view = zep::kIdentityMatrix;
    view.m[3][2] = 4.4f;
    Material m{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, 20.0f};
    Light sun{};
    sun.type = LIGHT_DIRECTIONAL;
    sun.diffuse = {0.8f, 0.8f, 0.7f, 1};
    sun.specular = {1, 1, 1, 1};
    sun.direction = {0.3f, -0.5f, 0.8f};
    Light lamp{};
    lamp.type = LIGHT_POINT;
    lamp.diffuse = {0.3f, 0.3f, 1, 1};
    lamp.position = {0, 0, 3};
    lamp.range = 20;
    lamp.attenuation1 = 0.3f;

    std::vector<MeshVertex> vertices((kGridW + 1) * (kGridH + 1));
    std::vector<uint16_t> indices;
    for (int y = 0; y < kGridH; ++y)
        for (int x = 0; x < kGridW; ++x) {
            // The corners are a, b to its right, c below a and e below b. The first quad gives 0,
            // 1, 27 and 0, 27, 26; the highest index is 545, well within 16 bits.
            uint16_t a = static_cast<uint16_t>(y * (kGridW + 1) + x), b = a + 1, c = a + kGridW + 1, e = c + 1;
            indices.insert(indices.end(), {a, b, e, a, e, c});
        }
    const uint32_t vbytes = static_cast<uint32_t>(vertices.size() * sizeof(MeshVertex));
    const uint32_t ibytes = static_cast<uint32_t>(indices.size() * 2);

    auto start = std::chrono::steady_clock::now();
    int64_t frames = 0;
    float t = 0;
    for (auto _ : state) {
        d.Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF203040u, 1.0f, 0);
        d.BeginScene();
        // The full state is sent again in every frame, so its cost is part of the result.
        d.SetTransform(TS_VIEW, &view);
        d.SetTransform(TS_PROJECTION, &proj);
        d.SetMaterial(&m);
        d.SetLight(0, &sun);
        d.SetLight(1, &lamp);
        d.LightEnable(0, true);
        d.LightEnable(1, true);
        d.SetRenderState(RS_LIGHTING, 1);
        d.SetRenderState(RS_ZENABLE, 1);
        d.SetRenderState(RS_CULLMODE, CULL_NONE);
        d.SetRenderState(RS_SPECULARENABLE, 1);
        d.SetRenderState(RS_COLORVERTEX, 1);
        d.SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
        d.SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        d.SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
        d.SetTextureStageState(0, TSS_MINFILTER, TEXF_LINEAR);
        d.SetTextureStageState(0, TSS_MAGFILTER, TEXF_LINEAR);
        d.SetTextureStageState(0, TSS_MIPFILTER, TEXF_LINEAR);
        d.SetTexture(0, tex);
        d.SetVertexShader(FVF_MESH);
        for (int batch = 0; batch < kBatches; ++batch) {
            // Each batch is a rippling sheet rebuilt on the CPU every frame; the 20 sheets
            // tile the screen 5 x 4, so the frame is about one screen of fill.
            const float left = -3.2f + 1.28f * (batch % 5), top = 2.4f - 1.2f * (batch / 5);
            // Runs up to and including the last row and column, since a grid of 25 x 20 quads has
            // one more line of vertices each way.
            for (int y = 0; y <= kGridH; ++y)
                for (int x = 0; x <= kGridW; ++x) {
                    const float px = left + 1.28f * x / kGridW, py = top - 1.2f * y / kGridH;
                    // The batch number shifts the phase, so the sheets ripple differently. Only
                    // the depth moves; the normals stay fixed towards the camera.
                    const float h = 0.2f * std::sin(px * 2 + t + batch) * std::cos(py * 2 + t);
                    vertices[y * (kGridW + 1) + x] = {px, py, h, 0, 0, -1, 0xFFFFFFFFu,
                                                      static_cast<float>(x) / kGridW, static_cast<float>(y) / kGridH};
                }
            uint32_t voff = 0, ioff = 0;
            void* vp = vr.Lock(vbytes, &voff);
            // A failed lock drops this batch, but the frame is still presented and counted.
            if (!vp) continue;
            std::memcpy(vp, vertices.data(), vbytes);
            vr.buffer->Unlock();
            void* ip = ir.Lock(ibytes, &ioff);
            if (!ip) continue;
            std::memcpy(ip, indices.data(), ibytes);
            ir.buffer->Unlock();
            d.SetStreamSource(0, vr.buffer, sizeof(MeshVertex));
            // The indices start at 0 in every batch, so the base vertex moves them to this batch's
            // place: offset 19656 / 36 = 546 for the second. The division is exact because every
            // block is a whole number of vertices.
            d.SetIndices(ir.buffer, voff / sizeof(MeshVertex));
            d.DrawIndexedPrimitive(PT_TRIANGLELIST, 0, static_cast<uint32_t>(vertices.size()), ioff / 2,
                                   static_cast<uint32_t>(indices.size() / 3));
        }
        d.EndScene();
        d.Present();
        // A fixed step per frame, so the picture depends on the frame count and not on the
        // machine's speed.
        t += 0.02f;
        ++frames;
    }
    ReadbackImage img;
    d.ReadBackBuffer(&img);
    // ZEP_GFX_BENCH_PNG=<file> keeps the last frame for a look.
    if (const char* shot = std::getenv("ZEP_GFX_BENCH_PNG")) WritePng(shot, img);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_litFps = frames / s;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["triangles"] = kBatches * kGridW * kGridH * 2;
    // Unbinds everything first, so the device no longer refers to these objects when they are
    // released.
    d.SetTexture(0, nullptr);
    d.SetStreamSource(0, nullptr, 0);
    d.SetIndices(nullptr, 0);
    tex->Release();
    vr.buffer->Release();
    ir.buffer->Release();
}
BENCHMARK(BM_LitTexturedTriangles)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);  // headless unless told otherwise
    benchmark::Initialize(&argc, argv);
    g_dev = CreateGlDevice();
    PresentParameters p;
    p.backBufferWidth = 640;
    p.backBufferHeight = 480;
    p.backBufferFormat = FMT_X8R8G8B8;
    p.enableAutoDepthStencil = true;
    p.autoDepthStencilFormat = FMT_D24X8;
    // Checked here because the benchmarks use the device without testing it.
    if (Failed(g_dev->CreateDevice(0, DEVTYPE_HAL, nullptr, 0, &p))) {
        std::fprintf(stderr, "no OpenGL device\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    // Skipped when a filter left out either benchmark, which also keeps the ratio from dividing by
    // zero.
    if (g_emptyFps > 0 && g_litFps > 0)
        std::printf("640x480: empty frame %.1f fps, 20000 lit textured triangles %.1f fps, ratio %.2f\n", g_emptyFps,
                    g_litFps, g_emptyFps / g_litFps);
    // Destroys the device inside main, ahead of the destruction of globals at exit.
    g_dev.reset();
    benchmark::Shutdown();
    return 0;
}
