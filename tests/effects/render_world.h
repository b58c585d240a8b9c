// The rendering core on a scratch data tree, for the effect tests and benchmarks.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zep::fxtest {

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void WriteFile(const std::filesystem::path& path, const std::string& text);
// Writes an uncompressed top-left-origin 32-bit TGA whose pixel (x, y) is pixel(x, y).
void WriteTga(const std::filesystem::path& path, uint32_t w, uint32_t h, uint32_t (*pixel)(uint32_t x, uint32_t y));

// The source tree (ZEP_SOURCE_DIR, else the tree this was built from).
std::filesystem::path SourceDir();

// In the current directory: writes the test shaders and their textures, then starts the
// file system, display (640x480 windowed, 32 bits; the OpenGL device or a recording
// one), resource, shader and image managers and parses the shaders. Empty on success,
// else what failed.
std::string StartRenderWorld(bool gl);
// Stops everything StartRenderWorld started, and frees the text table.
void StopRenderWorld();

}  // namespace zep::fxtest
