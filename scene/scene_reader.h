// Reading .3PX scene files (version 6) and the rule that turns a scene name into a path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace zep {

class Scene;

constexpr uint32_t kSceneFileVersion = 6;
constexpr uint32_t kMaxMaterialNameLength = 127;
constexpr size_t kCameraNameSize = 256;
extern const char* const kOldSceneVersionMessage;

// Reads the bytes of a .3PX file into the scene (see Scene::ReadBytes).
int ReadScene(Scene& scene, const uint8_t* data, size_t size);

// "data/scenesbin/" + the title of "data/scenes/" + name + ".3PX": any directory and
// extension given in the name are dropped.
std::string SceneFilePath(const char* name);

}  // namespace zep
