// DiscardingBackend: makes objects and draws nothing, for runs that need no pixels.
#pragma once
#include <memory>

#include "platform/gfx/backend.h"
#include "platform/gfx/device.h"

namespace zep::gfx {

// Buffers keep their bytes so that locks work; textures live in the front's CPU copies.
// Every check succeeds for the formats the device stores.
std::unique_ptr<Backend> CreateDiscardingBackend();
std::unique_ptr<Device> CreateDiscardingDevice();

}  // namespace zep::gfx
