// zep01-inspect 3px FILE: what the scene reader makes of a .3PX file, as JSON.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/report/message_box.h"
#include "scene/scene.h"
#include "tools/inspect/inspect_command.h"
#include "tools/inspect/inspect_text.h"

namespace {

using Json = nlohmann::ordered_json;

std::string g_box;
void KeepBox(const char*, const char* text) { g_box = text; }

// The double that prints as the float's shortest decimal form.
double Shortest(float value) {
    return value == 0.0f ? 0.0 : zep::inspect::ShortestDecimal(value);  // no "-0.0"
}

Json V3(float x, float y, float z) { return Json::array({Shortest(x), Shortest(y), Shortest(z)}); }
Json V3(const zep::Vec3& v) { return V3(v.x, v.y, v.z); }

Json ObjectJson(const zep::Scene& scene, const zep::SceneObject& o) {
    Json j;
    j["name"] = zep::inspect::Latin1(o.mesh ? o.mesh->name : std::string());
    j["visible"] = o.visible;
    j["parent"] = o.parent ? static_cast<int>(o.parent - scene.objects.data()) : -1;
    j["restPosition"] = V3(o.restPosition);
    j["restRotation"] = Json::array(
        {Shortest(o.restRotation.w), Shortest(o.restRotation.x), Shortest(o.restRotation.y), Shortest(o.restRotation.z)});
    j["radius"] = o.mesh ? Shortest(o.mesh->radius) : 0.0;
    Json parts = Json::array();
    if (o.mesh) {
        const zep::Bounds b = zep::MeshBounds(*o.mesh);
        j["bounds"] = Json::array({V3(b.min), V3(b.max)});
        for (size_t i = 0; i < o.mesh->items.size(); ++i) {
            const zep::RenderItem& item = o.mesh->items[i];
            const zep::MeshVertex& v = item.vertices[0];
            Json p;
            p["shader"] = zep::inspect::Latin1(o.mesh->shaderNames[i]);
            p["vertexCount"] = item.vertexCount;
            p["triangleCount"] = item.triangleCount;
            p["firstVertex"] = {{"position", V3(v.x, v.y, v.z)},
                                {"normal", V3(v.nx, v.ny, v.nz)},
                                {"colour", v.diffuse},
                                {"uv", Json::array({Shortest(v.u), Shortest(v.v)})}};
            parts.push_back(p);
        }
    }
    j["parts"] = parts;
    return j;
}

int Fail(const std::string& message) { return zep::inspect::PrintRefusal(message); }

int Run(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: zep01-inspect 3px FILE\n");
        return 2;
    }
    std::ifstream in(args[0], std::ios::binary);
    if (!in) return Fail("cannot open " + args[0]);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    zep::Scene scene;
    g_box.clear();
    zep::MessageBoxHook old = zep::SetMessageBoxHook(KeepBox);
    const int result = scene.ReadBytes(bytes.data(), bytes.size());
    zep::SetMessageBoxHook(old);
    if (result != 0) return Fail(g_box.empty() ? "malformed or truncated .3PX file" : g_box);

    Json j;
    j["ok"] = true;
    Json objects = Json::array();
    for (const zep::SceneObject& o : scene.objects) objects.push_back(ObjectJson(scene, o));
    j["objects"] = objects;
    Json lights = Json::array();
    for (const zep::SceneLight& l : scene.lights)
        lights.push_back({{"type", l.light.type}, {"position", V3(l.light.position)}, {"direction", V3(l.light.direction)}});
    j["lights"] = lights;
    Json cameras = Json::array();
    for (const zep::SceneCamera& c : scene.cameras)
        cameras.push_back({{"name", zep::inspect::Latin1(c.name)},
                           {"position", V3(c.restPosition)},
                           {"rotation", Json::array({Shortest(c.restRotation.w), Shortest(c.restRotation.x),
                                                     Shortest(c.restRotation.y), Shortest(c.restRotation.z)})},
                           {"fieldOfView", Shortest(c.fieldOfView)},
                           {"near", Shortest(c.nearPlane)},
                           {"far", Shortest(c.farPlane)},
                           {"track", c.track != nullptr},
                           {"fovTrack", c.fovTrack != nullptr}});
    j["cameras"] = cameras;
    j["tracks"] = scene.tracks.size();
    j["floatTracks"] = scene.floatTracks.size();
    std::puts(j.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
    return 0;
}

zep::inspect::InspectCommand cmd("3px", "FILE", Run);

}  // namespace
