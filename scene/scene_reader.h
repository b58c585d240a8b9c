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

// Reads the bytes of a .3PX file into the scene (see Scene::ReadBytes). After a failure
// `why` (when given) says what was wrong and at which byte ("the file ends at byte 1200,
// in object 3 (BOX)"); it stays empty for the wrong version, which has its own message.
int ReadScene(Scene& scene, const uint8_t* data, size_t size, std::string* why = nullptr);

// "data/scenesbin/" + the title of "data/scenes/" + name + ".3PX": any directory and
// extension given in the name are dropped.
std::string SceneFilePath(const char* name);

}  // namespace zep
