// A music system that records the calls the timeline makes and answers as told.
#pragma once
#include <string>
#include <vector>

#include "demosys/music_system.h"

namespace zep::test {

// Answers the music interface without playing anything and appends one text per call to calls,
// arguments included, so a test can compare the whole order of calls with a list. MusicInit and
// the two loads return results set by the test beforehand; the other logged calls return 0.
class FakeMusic : public MusicSystem {
public:
    int MusicInit() override { return Call("MusicInit", initResult); }
    int MusicFree() override { return Call("MusicFree"); }
    int MusicLoad(const uint8_t*, uint32_t size) override { return Call("MusicLoad " + std::to_string(size), loadResult); }
    int MusicFreeModule() override { return Call("MusicFreeModule"); }
    int MusicPlay(bool loop) override { return Call(loop ? "MusicPlay loop" : "MusicPlay once"); }
    int MusicPlayFrom(int order, int row, bool loop) override {
        return Call("MusicPlayFrom " + std::to_string(order) + " " + std::to_string(row) + (loop ? " loop" : " once"));
    }
    int MusicPause() override { return Call("MusicPause"); }
    int MusicStop() override { return Call("MusicStop"); }
    // Keeps the pointer without owning it, so a test can report positions through receiver.
    int SetPositionReceiver(PositionReceiver* r) override {
        receiver = r;
        return Call("SetPositionReceiver");
    }
    int StreamLoad(const uint8_t*, uint32_t size) override { return Call("StreamLoad " + std::to_string(size), loadResult); }
    int StreamPlay() override { return Call("StreamPlay"); }
    int StreamStop() override { return Call("StreamStop"); }
    int StreamSetPosition(float seconds) override { return Call("StreamSetPosition " + std::to_string(seconds)); }
    // Leaves no entry: drawing a frame polls this, and the entries would swamp the expected call
    // lists.
    float StreamPosition() override { return position; }
    int StreamFree() override { return Call("StreamFree"); }

    std::vector<std::string> calls;
    int initResult = 0;
    // Shared by MusicLoad and StreamLoad.
    int loadResult = 0;
    float position = 0.0f;
    PositionReceiver* receiver = nullptr;

private:
    int Call(const std::string& what, int result = 0) {
        calls.push_back(what);
        return result;
    }
};

}  // namespace zep::test
