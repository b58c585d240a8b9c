// The music layer over the audio mixer.
#include "demosys/music_layer.h"

#include <cmath>

#include "platform/audio/mixer.h"

namespace zep {

namespace {
constexpr bool kResetFalse = false;  // play calls never flush: a stream resumes where it was
}

MusicLayer::MusicLayer(audio::Mixer& mixer) : mixer_(mixer) {}

MusicLayer::~MusicLayer() = default;

int MusicLayer::MusicInit() { return mixer_.Init() == 0 ? 0 : -1; }

int MusicLayer::MusicFree() {
    mixer_.Free();
    moduleHandle_ = syncHandle_ = streamHandle_ = 0;
    playing_ = false;
    return 0;
}

int MusicLayer::MusicLoad(const uint8_t* bytes, uint32_t size) {
    // The mixer holds one module: the previous one (and its sync) goes with it.
    syncHandle_ = 0;
    moduleHandle_ = mixer_.ModuleLoad(bytes, size);
    return moduleHandle_ != 0 ? 0 : -1;
}

int MusicLayer::MusicFreeModule() {
    mixer_.ModuleFree(moduleHandle_);
    moduleHandle_ = syncHandle_ = 0;
    return 0;
}

int MusicLayer::MusicPlay(bool loop) {
    mixer_.Start();
    if (playing_) return 0;  // whatever plays continues; the loop flag stays as it was
    if (mixer_.ModulePlay(moduleHandle_, audio::PackPosition(0, 0), loop) != 0) return -1;
    syncHandle_ = mixer_.ModuleSetSync(moduleHandle_, PositionCallback, this);
    playing_ = true;
    return 0;
}

int MusicLayer::MusicPlayFrom(int order, int row, bool loop) {
    MusicStop();
    mixer_.Start();
    if (mixer_.ModulePlay(moduleHandle_, audio::PackPosition(order, row), loop) != 0) return -1;
    syncHandle_ = mixer_.ModuleSetSync(moduleHandle_, PositionCallback, this);
    playing_ = true;
    return 0;
}

int MusicLayer::MusicPause() {
    mixer_.Pause();
    return 0;
}

int MusicLayer::MusicStop() {
    if (playing_) {
        mixer_.Stop();
        playing_ = false;
        mixer_.ModuleRemoveSync(moduleHandle_, syncHandle_);
        syncHandle_ = 0;
    }
    return 0;
}

int MusicLayer::SetPositionReceiver(PositionReceiver* receiver) {
    receiver_.store(receiver);
    return 0;
}

int MusicLayer::StreamLoad(const uint8_t* bytes, uint32_t size) {
    streamHandle_ = mixer_.StreamLoad(bytes, size);
    return streamHandle_ != 0 ? 0 : -1;
}

int MusicLayer::StreamPlay() {
    mixer_.Start();
    if (mixer_.StreamPlay(streamHandle_, kResetFalse) != 0) return -1;
    playing_ = true;
    return 0;
}

int MusicLayer::StreamStop() {
    if (playing_) {
        mixer_.Stop();
        playing_ = false;
    }
    return 0;
}

uint32_t MusicLayer::BytesPerSecond() const {
    audio::StreamFormat format;
    if (mixer_.StreamGetFormat(streamHandle_, &format) != 0) return 0;
    const uint32_t channels = (format.flags & audio::kStreamFlagMono) ? 1 : 2;
    const uint32_t bytesPerSample = (format.flags & audio::kStreamFlag8Bits) ? 1 : 2;
    return static_cast<uint32_t>(format.sampleRate) * channels * bytesPerSample;
}

uint32_t MusicLayer::SecondsToBytes(uint32_t bytesPerSecond, float seconds) {
    const double product = static_cast<double>(bytesPerSecond) * static_cast<double>(seconds);
    if (!(product > 0.0)) return 0;  // negative, zero or NaN
    if (product >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(product);  // truncates toward zero
}

int MusicLayer::StreamSetPosition(float seconds) {
    StreamStop();
    mixer_.Start();
    const uint32_t bytesPerSecond = BytesPerSecond();
    mixer_.StreamSetPosition(streamHandle_, SecondsToBytes(bytesPerSecond, seconds));
    playing_ = true;
    mixer_.StreamPlay(streamHandle_, kResetFalse);
    return 0;
}

float MusicLayer::StreamPosition() {
    const uint32_t bytesPerSecond = BytesPerSecond();
    if (bytesPerSecond == 0) return 0.0f;  // no stream: nothing has played
    // The position is an unsigned 32-bit byte count, as the timeline has always read it.
    const uint32_t bytes = static_cast<uint32_t>(mixer_.StreamGetPosition(streamHandle_));
    return static_cast<float>(static_cast<double>(bytes) / bytesPerSecond);
}

int MusicLayer::StreamFree() {
    mixer_.StreamFree(streamHandle_);
    streamHandle_ = 0;
    return 0;
}

MusicProgress MusicLayer::Progress() {
    MusicProgress progress;
    progress.known = true;
    if (moduleHandle_ != 0) progress.moduleOrders = mixer_.ModuleOrderCount(moduleHandle_);
    progress.moduleSounding = mixer_.ModulePlaying();
    audio::StreamFormat format;
    if (mixer_.StreamGetFormat(streamHandle_, &format) == 0 && format.sampleRate > 0) {
        progress.streamLength = static_cast<float>(static_cast<double>(format.lengthFrames) / format.sampleRate);
        progress.streamPosition = StreamPosition();
    }
    progress.streamSounding = mixer_.StreamPlaying();
    return progress;
}

void MusicLayer::PositionCallback(uint32_t data, void* user) {
    auto* layer = static_cast<MusicLayer*>(user);
    if (PositionReceiver* receiver = layer->receiver_.load())
        receiver->OnPosition(static_cast<int>(data & 0xFFFFu), static_cast<int>(data >> 16));
}

MusicLayer& GlobalMusicLayer() {
    static MusicLayer layer(audio::GlobalMixer());
    return layer;
}

}  // namespace zep
