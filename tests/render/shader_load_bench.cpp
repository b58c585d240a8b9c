// Start-up cost of the shader files: one file of N trivial shaders, parsed into the table.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "render/shader_manager.h"
#include "render/shader_script.h"
#include "resources/vfs.h"

namespace {

namespace fs = std::filesystem;

// A folder data/shaders/ holding one file of `count` one-pass shaders.
fs::path WriteShaderTree(int64_t count) {
    const fs::path root = fs::temp_directory_path() / ("zep_shader_bench_" + std::to_string(::getpid()));
    fs::create_directories(root / "data" / "shaders");
    std::ofstream out(root / "data" / "shaders" / "many.txt");
    for (int64_t i = 0; i < count; ++i) out << "<SHADER> <NAME> \"S" << i << "\" </NAME> <PASS> </PASS> </SHADER>\n";
    return root;
}

// Linear in the number of shaders: each name is checked against those already parsed.
void BM_ParseShaderDirectory(benchmark::State& state) {
    const fs::path root = WriteShaderTree(state.range(0));
    const fs::path previous = fs::current_path();
    fs::current_path(root);
    zep::VfsInit();
    for (auto _ : state) {
        state.PauseTiming();
        zep::StopShaderManager();
        zep::StartShaderManager();
        state.ResumeTiming();
        if (zep::ParseShaderDirectory("data/shaders/") != 0) state.SkipWithError("parse failed");
    }
    if (zep::ShaderHandles().size() != static_cast<size_t>(state.range(0)) + 1) state.SkipWithError("shaders lost");
    zep::StopShaderManager();
    zep::VfsShutdown();
    fs::current_path(previous);
    fs::remove_all(root);
    state.SetComplexityN(state.range(0));
    state.counters["shaders/s"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_ParseShaderDirectory)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
