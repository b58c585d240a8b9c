// The frame time that scene sampling reads.
#include "render/resource_manager.h"
#include "scene/scene.h"

namespace zep {

float SceneNow() { return GetFrameTime(); }

}  // namespace zep
