// Benchmarks of the effects: each effect's Render per 640x480 frame on the OpenGL device
// against the empty frame, and the isosurface polygonisation on its own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "demosys/effect.h"
#include "effects/metaball_field.h"
#include "platform/gfx/device.h"
#include "render/display.h"
#include "render/resource_manager.h"
#include "render/shader_manager.h"
#include "resources/text_table.h"
#include "tests/effects/render_world.h"
#include "tests/effects/scene_file.h"

namespace zep::fxtest {
namespace {

using Clock = std::chrono::steady_clock;

// One frame as the frame function draws it, with an optional effect; Present waits for
// the picture, so every frame pays for its own drawing.
void DrawFrame(Effect* effect, float t) {
    gfx::Device* device = GetDevice();
    device->BeginScene();
    SetViewport640(0, 0, 640, 480);
    device->Clear(0, nullptr, gfx::CLEAR_TARGET | gfx::CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    // Render and the queue drawing come after the frame time is set, and DrawQueue runs before
    // EndScene, so items an effect only queues are drawn, and timed, within the same frame.
    SetFrameTime(t);
    if (effect) effect->Render(t);
    DrawQueue();
    device->EndScene();
    device->Present();
}

// The baseline: the same clear, empty queue and Present as an effect's frame, with a null effect.
void BM_EmptyFrame(benchmark::State& state) {
    float t = 0.0f;
    for (auto _ : state) {
        DrawFrame(nullptr, t);
        t += 1.0f / 60.0f;
    }
}
// Wall-clock time is what counts, as a wait inside Present need not use any CPU time of this
// thread.
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// An effect's frame. Every timed frame is followed by an untimed empty frame under the
// same load, and the counter x_empty is the ratio of the two.
void BM_EffectFrame(benchmark::State& state, const char* name, const std::vector<const char*>& commands) {
    // Load answers 0 on success. A missing effect or a failed load is reported as this benchmark's
    // error and the others still run.
    Effect* effect = FindEffect(name);
    if (!effect || effect->Load() != 0) {
        state.SkipWithError("effect did not load");
        return;
    }
    // Commands go out in list order, after Load and before Start; the first one refused becomes
    // the error text itself.
    for (const char* c : commands)
        if (effect->Command(0.0f, c) != 0) {
            state.SkipWithError(c);
            return;
        }
    effect->Start(0.0f);
    // Ten untimed frames at time 0, so that work done only on first drawing stays out of the
    // figures.
    for (int i = 0; i < 10; ++i) DrawFrame(effect, 0.0f);
    float t = 0.0f;
    double spent = 0.0, empty = 0.0;
    for (auto _ : state) {
        // The library's timer covers only the first DrawFrame, since the empty one runs while it
        // is paused. The steady clock measures both, because the ratio needs two separate sums.
        auto start = Clock::now();
        DrawFrame(effect, t);
        spent += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        start = Clock::now();
        DrawFrame(nullptr, t);
        empty += std::chrono::duration<double>(Clock::now() - start).count();
        state.ResumeTiming();
        // Effect time advances by a fixed 1/60 s per pass, however long drawing took, so frame n
        // shows the same moment on a fast or a slow machine.
        t += 1.0f / 60.0f;
    }
    // A ratio of totals, not a mean of ratios: 6 ms spent on effect frames against 2 ms on empty
    // ones gives 3.
    state.counters["x_empty"] = spent / empty;
    effect->Stop();
}
// The braces are the command list, empty here. Lists with commas also pass through the macro, as
// its last parameter is variadic.
BENCHMARK_CAPTURE(BM_EffectFrame, isosurface, "ISOSURFACE", {})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_EffectFrame, tunnel, "TUNEL", {})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_EffectFrame, creeper, "ENREDADERA", {})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_EffectFrame, water, "GREETINGS", {})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_EffectFrame, pirulas, "PIRULAS", {})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_EffectFrame, hair, "PELOS", {})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_EffectFrame, image, "IMAGE_00", {"LOAD 2 0.5 PICTURE PICTURE", "POSITIONALL 100 50", "FADEIN 100"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_EffectFrame, scroll, "SCROLL_00", {"LOAD PICTURE 640 100", "SPEED 60"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
// FONT00, ESCENA_00 and the entry LINE are filled by WriteEffectData, which main runs before any
// benchmark; PLACA is an object of the carrier scene.
BENCHMARK_CAPTURE(BM_EffectFrame, text, "TEXT_00",
                  {"SETFONT FONT00", "SETTARGET ESCENA_00 PLACA", "SETTEXT LINE", "FADEIN 3"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// Flush callback that counts the vertices and throws them away. Setting count to 0 marks the block
// as free to be filled again.
void DropBatch(IsoBatch& batch, void* context) {
    *static_cast<int*>(context) += batch.count;
    batch.count = 0;
}

// The field, the polygoniser and the clearing of one frame, without any drawing.
void BM_IsosurfacePolygonise(benchmark::State& state) {
    MetaballField& field = Metaballs();
    // The corner table has to be in place before the first PolygoniseFrame.
    BuildCornerOffsets(field);
    std::vector<MeshVertex> block(IsoBatch::kCapacity);
    int vertices = 0;
    IsoBatch batch;
    // The batch holds plain pointers to block and vertices, so both must outlive the loop.
    batch.vertices = block.data();
    batch.flush = &DropBatch;
    batch.context = &vertices;
    float t = 0.0f;
    for (auto _ : state) {
        // A frame flushes its last partial batch and leaves the grid zeroed, so every vertex is
        // counted and each pass starts from an empty field.
        PolygoniseFrame(field, t, batch);
        t += 1.0f / 60.0f;
    }
    // The sum runs over all passes, so this is a mean over the moving balls, three vertices to a
    // triangle.
    state.counters["vertices_per_frame"] = double(vertices) / double(state.iterations());
}
BENCHMARK(BM_IsosurfacePolygonise)->Unit(benchmark::kMicrosecond);

// Opaque test pattern with x in red, y in green and their XOR in blue: (3, 5) gives 0xFF030506. It
// suits sizes up to 256, as a larger y would spill into red.
uint32_t Picture(uint32_t x, uint32_t y) { return 0xFF000000u | (x << 16) | (y << 8) | ((x ^ y) & 0xFF); }

// The text's font, carrier scene and text table, the image, in the scratch tree.
bool WriteEffectData() {
    WriteTga("data/images/picture.tga", 256, 256, Picture);
    SceneFile font;
    // Each glyph is two triangles forming a 2x2 square in the XZ plane. Only the letters that LINE
    // uses get one.
    for (const char* c : {"A", "B", "C", "D", "E"})
        font.Object(c, {{0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}}, "glyph");
    WriteFile("data/scenesbin/bench.3px", font.Bytes());
    SceneFile carrier;
    carrier.Object("PLACA", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, "glyph", {-20, 0, 0});
    carrier.Camera("CAM", {0, 40, 0}, SceneFile::kIdentity, 60);
    WriteFile("data/scenesbin/carrier.3px", carrier.Bytes());
    WriteFile("data/texts/text_esp.txt",
              "<TEXT><ID>\"LINE\"</ID><DATA>\"ABCDE ABCDE\"<BR></BR>\"EDCBA EDCBA\"</DATA></TEXT>\n");
    // The loads need the files written above. The chain stops at the first answer other than 0,
    // and main then runs no benchmark.
    return LoadTextTableFile("data/texts/text_esp.txt") == 0 &&
           FindEffect("FONT00")->Command(0.0f, "LOAD BENCH") == 0 &&
           FindEffect("ESCENA_00")->Command(0.0f, "LOAD CARRIER") == 0;
}

}  // namespace
}  // namespace zep::fxtest

int main(int argc, char** argv) {
    // The last argument 0 keeps a video driver already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The process id in the name keeps runs going side by side out of each other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zep_bench_effects_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path previous = std::filesystem::current_path();
    // The data paths are relative, so this must precede the set-up and the writing of the data.
    std::filesystem::current_path(dir);
    int status = 1;
    const std::string failed = zep::fxtest::StartRenderWorld(true);
    if (!failed.empty()) {
        std::fprintf(stderr, "render set-up failed: %s\n", failed.c_str());
    } else if (!zep::fxtest::WriteEffectData()) {
        std::fprintf(stderr, "effect data set-up failed\n");
    } else {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        status = 0;
    }
    // Clean-up runs after a failed set-up too. Effects are shut while the rendering core still
    // exists, and the folder is left before it is deleted.
    zep::ShutAll();
    zep::fxtest::StopRenderWorld();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
    return status;
}
