// An MP3 stream decoded from memory by mpg123.
#include "platform/audio/stream_channel.h"

#include <mpg123.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace zep::audio {

namespace {

// Frames mpg123 must decode before a load counts as MPEG audio: random bytes can hold
// a frame header by chance, but rarely a run of them.
constexpr uint64_t kMinFramesDecoded = 1;
constexpr long kSeekPreframes = 8;

mpg123_ssize_t ReadMemory(void* handle, void* buffer, size_t bytes) {
    auto* source = static_cast<StreamChannel::Source*>(handle);
    const size_t left = source->size - source->offset;
    const size_t n = std::min(bytes, left);
    if (n) std::memcpy(buffer, source->bytes + source->offset, n);
    source->offset += n;
    return static_cast<mpg123_ssize_t>(n);
}

off_t SeekMemory(void* handle, off_t offset, int whence) {
    auto* source = static_cast<StreamChannel::Source*>(handle);
    off_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<off_t>(source->offset);
    else if (whence == SEEK_END) base = static_cast<off_t>(source->size);
    else if (whence != SEEK_SET) return -1;
    if ((offset < 0 && -offset > base) ||
        (offset > 0 && offset > static_cast<off_t>(source->size) - base))
        return -1;
    source->offset = static_cast<size_t>(base + offset);
    return static_cast<off_t>(source->offset);
}

void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

}  // namespace

StreamChannel::~StreamChannel() { Unload(); }

int StreamChannel::Load(const uint8_t* bytes, size_t size) {
    Unload();
    if (!bytes || size == 0) return -1;
    InitLibrary();
    int error = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &error);
    if (!mh) return -1;
    handle_ = mh;
    source_ = Source{bytes, size, 0};

    bool ok = mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0) == MPG123_OK;
    ok = ok && mpg123_param(mh, MPG123_RESYNC_LIMIT, 4096, 0.0) == MPG123_OK;
    // After a seek, enough earlier frames are decoded to refill the layer III bit
    // reservoir (up to 511 bytes back, several frames at low bit rates), so that a
    // seek gives the very samples a straight decode gives.
    ok = ok && mpg123_param(mh, MPG123_PREFRAMES, kSeekPreframes, 0.0) == MPG123_OK;
    // Every rate mpg123 knows, mono or stereo, always as signed 16-bit.
    ok = ok && mpg123_format_none(mh) == MPG123_OK;
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; ok && i < rateCount; ++i)
        ok = mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) == MPG123_OK;
    ok = ok && mpg123_replace_reader_handle(mh, ReadMemory, SeekMemory, nullptr) == MPG123_OK;
    ok = ok && mpg123_open_handle(mh, &source_) == MPG123_OK;
    // A full scan gives the exact length and a complete seek index.
    ok = ok && mpg123_scan(mh) == MPG123_OK;
    long rate = 0;
    int channels = 0, encoding = 0;
    ok = ok && mpg123_getformat(mh, &rate, &channels, &encoding) == MPG123_OK;
    ok = ok && rate > 0 && (channels == 1 || channels == 2) && encoding == MPG123_ENC_SIGNED_16;
    const off_t length = ok ? mpg123_length(mh) : 0;
    ok = ok && length > 0;
    if (!ok) {
        Unload();
        return -1;
    }
    format_.sampleRate = static_cast<int>(rate);
    format_.channels = channels;
    format_.bitsPerSample = 16;
    format_.lengthFrames = static_cast<uint64_t>(length);
    format_.flags = channels == 1 ? kStreamFlagMono : 0;

    // Prove the data decodes, then rewind.
    int16_t probe[1152 * 2];
    if (Decode(probe, 1152) < kMinFramesDecoded || SeekFrame(0) != 0) {
        Unload();
        return -1;
    }
    return 0;
}

void StreamChannel::Unload() {
    if (handle_) {
        mpg123_close(handle_);
        mpg123_delete(handle_);
    }
    handle_ = nullptr;
    source_ = Source{};
    format_ = StreamFormat{};
    position_ = 0;
    ended_ = false;
}

size_t StreamChannel::Decode(int16_t* out, size_t frames) {
    if (!handle_ || ended_ || frames == 0) return 0;
    const size_t frameBytes = static_cast<size_t>(format_.BytesPerFrame());
    size_t doneBytes = 0;
    const size_t wantBytes = frames * frameBytes;
    auto* dst = reinterpret_cast<unsigned char*>(out);
    while (doneBytes < wantBytes) {
        size_t got = 0;
        const int result = mpg123_read(handle_, dst + doneBytes, wantBytes - doneBytes, &got);
        doneBytes += got;
        if (result == MPG123_NEW_FORMAT) {
            // The format is pinned at load; a change mid-stream ends decoding here.
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(handle_, &rate, &channels, &encoding);
            if (rate != format_.sampleRate || channels != format_.channels) {
                ended_ = true;
                break;
            }
            continue;
        }
        if (result != MPG123_OK) {
            ended_ = true;
            break;
        }
        if (got == 0) {
            ended_ = true;
            break;
        }
    }
    // A partial frame at the very end is dropped.
    const size_t doneFrames = doneBytes / frameBytes;
    position_ += doneFrames;
    return doneFrames;
}

int StreamChannel::SeekFrame(uint64_t frame) {
    if (!handle_) return -1;
    frame = std::min(frame, format_.lengthFrames);
    const off_t at = mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET);
    if (at < 0) return -1;
    position_ = static_cast<uint64_t>(at);
    ended_ = position_ >= format_.lengthFrames;
    return 0;
}

}  // namespace zep::audio
