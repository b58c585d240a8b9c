// The placement of glTF 1 nodes given as translation, rotation and scale.
#include "tools/make3px/gltf1_nodes.h"

#include <assimp/matrix4x4.inl>
#include <assimp/quaternion.inl>
#include <assimp/vector3.inl>

#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace zep::make3px {

namespace {

// The JSON text of a .gltf file, or of a glTF 1 binary file's content.
std::string JsonText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() >= 20 && bytes.compare(0, 4, "glTF") == 0) {
        uint32_t header[5];
        std::memcpy(header, bytes.data(), sizeof header);
        // magic, version 1, length, content length, content format 0 (JSON)
        if (header[1] != 1 || header[4] != 0 || header[3] > bytes.size() - 20) return "";
        return bytes.substr(20, header[3]);
    }
    return bytes;
}

bool Numbers(const nlohmann::json& node, const char* key, size_t count, float* out) {
    auto it = node.find(key);
    if (it == node.end() || !it->is_array() || it->size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
        if (!(*it)[i].is_number()) return false;
        out[i] = (*it)[i].get<float>();
    }
    return true;
}

}  // namespace

std::map<std::string, aiMatrix4x4> Gltf1NodePlacements(const std::string& path) {
    std::map<std::string, aiMatrix4x4> out;
    const nlohmann::json doc = nlohmann::json::parse(JsonText(path), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return out;
    auto nodes = doc.find("nodes");
    if (nodes == doc.end() || !nodes->is_object()) return out;  // glTF 2 keeps its nodes in an array
    for (auto& [name, node] : nodes->items()) {
        if (!node.is_object() || node.contains("matrix")) continue;
        float t[3] = {0, 0, 0}, r[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
        const bool turned = Numbers(node, "rotation", 4, r), scaled = Numbers(node, "scale", 3, s);
        if (!turned && !scaled) continue;
        Numbers(node, "translation", 3, t);
        aiQuaternion q(r[3], r[0], r[1], r[2]);
        q.Normalize();
        out[name] = aiMatrix4x4(aiVector3D(s[0], s[1], s[2]), q, aiVector3D(t[0], t[1], t[2]));
    }
    return out;
}

}  // namespace zep::make3px
