// Stand-ins for the frame clock and the shader manager in the scene tests.
#include "render/shader_manager.h"
#include "scene/scene.h"
#include "tests/scene/scene_test_clock.h"

namespace {
float g_now = 0.0f;
}

void SetTestNow(float seconds) { g_now = seconds; }

namespace zep {
float SceneNow() { return g_now; }
int32_t AcquireShader(const char*) { return -1; }
int ReleaseShader(int32_t) { return 0; }
}  // namespace zep

namespace zep {
void Scene::Draw() {}
void SceneObject::DrawObject(const Camera&) {}
}  // namespace zep
