// The music operations the timeline uses, behind an interface so tests can fake them.
#pragma once
#include <cstdint>

namespace zep {

// Receives the module's (order, row) at every new row, on the mixer's thread.
class PositionReceiver {
public:
    virtual ~PositionReceiver() = default;
    virtual void OnPosition(int order, int row) = 0;
};

// What the music can still do, for telling a wait that will end from one that cannot.
struct MusicProgress {
    bool known = false;            // false: nothing below is known, no wait is judged
    int moduleOrders = -1;         // orders in the loaded module's list; -1 without one
    bool moduleSounding = false;   // started and neither stopped nor played to its end
    float streamLength = -1.0f;    // seconds of the loaded stream; -1 without one
    bool streamSounding = false;   // started and neither stopped nor played to its end
    float streamPosition = -1.0f;  // seconds, read now
};

// One tracker module and one MP3 stream, both played from bytes the caller keeps alive.
// 0 means success and -1 failure unless stated.
class MusicSystem {
public:
    virtual ~MusicSystem() = default;
    virtual int MusicInit() = 0;
    virtual int MusicFree() = 0;
    virtual int MusicLoad(const uint8_t* bytes, uint32_t size) = 0;
    virtual int MusicFreeModule() = 0;
    virtual int MusicPlay(bool loop) = 0;
    virtual int MusicPlayFrom(int order, int row, bool loop) = 0;
    virtual int MusicPause() = 0;
    virtual int MusicStop() = 0;
    virtual int SetPositionReceiver(PositionReceiver* receiver) = 0;
    virtual int StreamLoad(const uint8_t* bytes, uint32_t size) = 0;
    virtual int StreamPlay() = 0;
    virtual int StreamStop() = 0;
    virtual int StreamSetPosition(float seconds) = 0;
    virtual float StreamPosition() = 0;
    virtual int StreamFree() = 0;
    // A pause keeps what was sounding sounding. Unless overridden: nothing known.
    virtual MusicProgress Progress() { return MusicProgress{}; }
};

// The process-wide music system the timeline talks to (not owned). Until one is set,
// a silent stand-in answers every call with success and position 0.
void SetMusicSystem(MusicSystem* music);
MusicSystem& Music();

}  // namespace zep
