// A small, valid data tree in memory for the targets that drive effects, and the
// rendering core over a discarding device reading it (a recording one when each input
// runs twice to be compared).
#pragma once
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/memory_tree.h"

namespace zep::fuzz {

// The base tree: a script, shaders for every effect, small textures and pictures (TGA and
// BMP), a scene with objects and cameras, a font, and texts in every language.
//   data/script.txt, data/shaders/effects.txt, data/textures/{tiles,envmap}.tga,
//   data/images/{pic.tga,pic.bmp}, data/scenesbin/{scene,font}.3px,
//   data/texts/text_{eng,esp,cat}.txt (ids HELLO and TWO)
// Scene objects: PLACA, BALL; cameras CAM, CAM2. Font glyphs: A, B, C. Besides, stand-ins
// for every scene, camera, text carrier, picture and text the show's own scripts name.
void AddBaseTree(MemoryTree& tree);

// Displays made from now on use the device above; StopUsingFuzzDevice goes back to the
// default one.
void UseFuzzDevice();
void StopUsingFuzzDevice();

// Serves the tree as data.dat, then starts the file system with it, the display (640x480
// windowed, 32 bits) over the device above, the resource, shader and image managers,
// the shader files, the post filter's targets and the English texts. 0, or -1 when a
// step fails (StopRenderWorld undoes what started).
int StartRenderWorld(MemoryTree& tree);
void StopRenderWorld(MemoryTree& tree);

// A digest of every call that reached the recording backend (0 with another device).
uint64_t DeviceCallDigest();

// Runs one input through `run`, which answers DeviceCallDigest() from before its shutdown.
// With ZEP_FUZZ_REPEAT=1 in the environment every input runs twice on the recording
// device, and the process stops when the two runs reached the device differently: then
// something carried over from one input to the next.
using InputRun = uint64_t (*)(const uint8_t* data, size_t size);
void RunInputChecked(InputRun run, const uint8_t* data, size_t size);

}  // namespace zep::fuzz
