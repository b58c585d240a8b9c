// The device the display object is made of when no factory is installed.
#include <memory>

#include "platform/gfx/device.h"

namespace zep {

std::unique_ptr<gfx::Device> MakeDefaultDevice() { return nullptr; }

}  // namespace zep
