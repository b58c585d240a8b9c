// Splitting a part that holds more vertices than the scene format allows.
#include "tools/make3px/part_split.h"

#include <unordered_map>

namespace zep::make3px {

// Walks the triangles in order and copies each into the current part, giving its vertices new
// numbers through the map; when a triangle would not fit, a new part with an empty map begins.
std::vector<PxPart> SplitPart(const PxPart& part, size_t maxVertices) {
    // Below three, not even one triangle would fit, so the part is returned whole.
    if (part.positions.size() <= maxVertices || maxVertices < 3) return {part};
    std::vector<PxPart> out;
    std::unordered_map<uint32_t, uint32_t> local;  // source vertex -> vertex of the current part
    auto start = [&] {
        out.emplace_back();
        out.back().material = part.material;
        local.clear();
    };
    start();
    for (size_t t = 0; t + 2 < part.indices.size(); t += 3) {
        size_t fresh = 0;
        // Counts the corners the current part lacks. With a limit of 4 and vertices 0, 1, 2
        // present, triangle 0, 2, 3 adds one and fits; 3, 4, 5 then needs two more and starts a
        // new part.
        for (size_t k = 0; k < 3; ++k) fresh += local.count(part.indices[t + k]) ? 0 : 1;
        if (out.back().positions.size() + fresh > maxVertices) start();
        for (size_t k = 0; k < 3; ++k) {
            const uint32_t src = part.indices[t + k];
            auto [it, added] = local.emplace(src, uint32_t(out.back().positions.size()));
            PxPart& p = out.back();
            if (added) {
                p.positions.push_back(part.positions[src]);
                p.normals.push_back(part.normals[src]);
                p.colours.push_back(part.colours[src]);
                p.u.push_back(part.u[src]);
                p.v.push_back(part.v[src]);
            }
            p.indices.push_back(it->second);
        }
    }
    // Without a whole triangle the first part stays empty and is dropped, so the result can be an
    // empty list.
    if (out.back().indices.empty()) out.pop_back();
    return out;
}

}  // namespace zep::make3px
