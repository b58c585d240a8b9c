// Splitting a part that holds more vertices than the scene format allows.
#pragma once
#include <cstddef>
#include <vector>

#include "tools/make3px/px_writer.h"

namespace zep::make3px {

// The part as it is when it holds at most `maxVertices` vertices; otherwise parts of the
// same material that each hold at most `maxVertices`, made of whole triangles in their
// order, each vertex copied into every part that uses it.
std::vector<PxPart> SplitPart(const PxPart& part, size_t maxVertices = kMaxPartVertices);

}  // namespace zep::make3px
