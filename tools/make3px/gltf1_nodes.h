// The placement of glTF 1 nodes given as translation, rotation and scale, read from the
// file itself: assimp 5.2's glTF 1 reader multiplies them in the wrong order (rotation
// and scale before the translation, so a turned node's translation turns with it).
#pragma once
#include <assimp/matrix4x4.h>

#include <map>
#include <string>

namespace zep::make3px {

// Node name (the key of the file's "nodes" object, as the reader names its nodes) ->
// local matrix translation * rotation * scale, for every node that has a rotation or a
// scale and no matrix. Empty when the file is no glTF 1 JSON document (or glTF 1 binary).
std::map<std::string, aiMatrix4x4> Gltf1NodePlacements(const std::string& path);

}  // namespace zep::make3px
