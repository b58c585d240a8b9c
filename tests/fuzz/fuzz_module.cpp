// Fuzzes the module loader: load, play a little with the row callback, seek, play again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/module_channel.h"

namespace {
void Ignore(uint32_t, void*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<int16_t> buffer(2048 * 2);
    zep::audio::ModuleChannel module;
    if (module.Load(data, size) != 0) return 0;
    module.SetRowCallback(Ignore, nullptr);
    if (module.SetPosition(0, 0, false) == 0) {
        for (int i = 0; i < 8; ++i) module.Render(buffer.data(), 2048);
    }
    if (module.NumOrders() > 1 && module.SetPosition(module.NumOrders() - 1, 0, true) == 0)
        module.Render(buffer.data(), 2048);
    return 0;
}
