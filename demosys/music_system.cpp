// The process-wide music system and its silent stand-in.
#include "demosys/music_system.h"

namespace zep {

namespace {
class SilentMusic final : public MusicSystem {
public:
    int MusicInit() override { return 0; }
    int MusicFree() override { return 0; }
    int MusicLoad(const uint8_t*, uint32_t) override { return 0; }
    int MusicFreeModule() override { return 0; }
    int MusicPlay(bool) override { return 0; }
    int MusicPlayFrom(int, int, bool) override { return 0; }
    int MusicPause() override { return 0; }
    int MusicStop() override { return 0; }
    int SetPositionReceiver(PositionReceiver*) override { return 0; }
    int StreamLoad(const uint8_t*, uint32_t) override { return 0; }
    int StreamPlay() override { return 0; }
    int StreamStop() override { return 0; }
    int StreamSetPosition(float) override { return 0; }
    float StreamPosition() override { return 0.0f; }
    int StreamFree() override { return 0; }
};

SilentMusic silentMusic;
MusicSystem* currentMusic = &silentMusic;
}  // namespace

void SetMusicSystem(MusicSystem* music) { currentMusic = music ? music : &silentMusic; }
MusicSystem& Music() { return *currentMusic; }

}  // namespace zep
