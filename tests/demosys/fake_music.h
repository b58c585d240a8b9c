// A music system that records the calls the timeline makes and answers as told.
#pragma once
#include <string>
#include <vector>

#include "demosys/music_system.h"

namespace zep::test {

class FakeMusic : public MusicSystem {
public:
    int MusicInit() override { Call("MusicInit");
        return initResult; }
    int MusicFree() override { Call("MusicFree");
        return 0; }
    int MusicLoad(const uint8_t*, uint32_t size) override {
        Call("MusicLoad " + std::to_string(size));
        return loadResult;
    }
    int MusicFreeModule() override { Call("MusicFreeModule");
        return 0; }
    int MusicPlay(bool loop) override { Call(loop ? "MusicPlay loop" : "MusicPlay once");
        return 0; }
    int MusicPlayFrom(int order, int row, bool loop) override {
        Call("MusicPlayFrom " + std::to_string(order) + " " + std::to_string(row) + (loop ? " loop" : " once"));
        return 0;
    }
    int MusicPause() override { Call("MusicPause");
        return 0; }
    int MusicStop() override { Call("MusicStop");
        return 0; }
    int SetPositionReceiver(PositionReceiver* r) override {
        receiver = r;
        Call("SetPositionReceiver");
        return 0;
    }
    int StreamLoad(const uint8_t*, uint32_t size) override {
        Call("StreamLoad " + std::to_string(size));
        return loadResult;
    }
    int StreamPlay() override { Call("StreamPlay");
        return 0; }
    int StreamStop() override { Call("StreamStop");
        return 0; }
    int StreamSetPosition(float seconds) override {
        Call("StreamSetPosition " + std::to_string(seconds));
        return 0;
    }
    float StreamPosition() override { return position; }
    int StreamFree() override { Call("StreamFree");
        return 0; }

    std::vector<std::string> calls;
    int initResult = 0;
    int loadResult = 0;
    float position = 0.0f;
    PositionReceiver* receiver = nullptr;

private:
    void Call(const std::string& what) { calls.push_back(what); }
};

}  // namespace zep::test
