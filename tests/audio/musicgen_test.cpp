// The show's generated track: it loads, and its sections start when the table says.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/audio/audio_format.h"
#include "platform/audio/module_channel.h"
#include "tools/musicgen/composition.h"

namespace zep::musicgen {
namespace {

struct Timing {
    size_t frames = 0;
    std::map<int, size_t> orderStart;  // order -> frame of its first row
};

void Note(uint32_t position, void* user) {
    auto* t = static_cast<Timing*>(user);
    t->orderStart.emplace(audio::PositionOrder(position), t->frames);
}

TEST(Musicgen, SectionsStartWhenTheTableSays) {
    const std::vector<uint8_t> bytes = modwriter::WriteXm(ComposeSong());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes, modwriter::WriteXm(ComposeSong())) << "reproducible";
    audio::ModuleChannel channel;
    ASSERT_EQ(channel.Load(bytes.data(), bytes.size()), 0);
    Timing timing;
    channel.SetRowCallback(Note, &timing);
    ASSERT_EQ(channel.SetPosition(0, 0, false), 0);
    std::vector<int16_t> buffer(64 * 2);
    while (const size_t got = channel.Render(buffer.data(), 64)) timing.frames += got;

    EXPECT_EQ(timing.orderStart.size(), 20u);
    for (const Section& s : Sections()) {
        ASSERT_TRUE(timing.orderStart.count(s.firstOrder)) << s.name;
        EXPECT_NEAR(static_cast<double>(timing.orderStart[s.firstOrder]) / audio::kMixRate, OrderSeconds(s.firstOrder), 0.01)
            << s.name;
    }
    // About two and a half minutes.
    EXPECT_NEAR(static_cast<double>(timing.frames) / audio::kMixRate, 150.84, 0.05);
}

}  // namespace
}  // namespace zep::musicgen
