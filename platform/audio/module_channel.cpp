// A tracker module decoded by libopenmpt, with row-by-row position reporting.
#include "platform/audio/module_channel.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>

#include "platform/audio/audio_format.h"

namespace zep::audio {

namespace {
// Rows are detected between render slices; a slice this short is far below the
// shortest row any tracker can play (one tick at the highest tempo is ~10 ms).
constexpr size_t kSliceFrames = 32;
}  // namespace

ModuleChannel::~ModuleChannel() { Unload(); }

int ModuleChannel::Load(const uint8_t* bytes, size_t size) {
    Unload();
    if (!bytes || size == 0) return -1;
    int error = 0;
    const char* message = nullptr;
    // "stop" keeps a finished song silent until it is positioned again; no dither, so
    // that the same module always renders the same samples (captures, tests).
    const openmpt_module_initial_ctl ctls[] = {{"play.at_end", "stop"}, {"dither", "0"}, {nullptr, nullptr}};
    module_ = openmpt_module_create_from_memory2(bytes, size, openmpt_log_func_silent, nullptr,
                                                 openmpt_error_func_ignore, nullptr, &error,
                                                 &message, ctls);
    if (message) openmpt_free_string(message);
    if (!module_) return -1;
    if (openmpt_module_get_num_orders(module_) <= 0) {
        Unload();
        return -1;
    }
    ended_ = true;  // silent until positioned
    return 0;
}

void ModuleChannel::Unload() {
    if (module_) openmpt_module_destroy(module_);
    module_ = nullptr;
    cheapFilter_ = false;
    lastOrder_ = lastRow_ = -1;
    ended_ = false;
}

int ModuleChannel::NumOrders() const {
    return module_ ? openmpt_module_get_num_orders(module_) : 0;
}

int ModuleChannel::SetPosition(int order, int row, bool loop) {
    if (!module_ || order < 0 || row < 0) return -1;
    const bool start = order == 0 && row == 0;
    if (!start) {
        // The song's start is always playable, even when its first order entry is a
        // skip marker; anywhere else must name a real pattern and row.
        if (order >= openmpt_module_get_num_orders(module_)) return -1;
        const int32_t pattern = openmpt_module_get_order_pattern(module_, order);
        if (pattern < 0 || pattern >= openmpt_module_get_num_patterns(module_)) return -1;
        if (row >= openmpt_module_get_pattern_num_rows(module_, pattern)) return -1;
    }
    openmpt_module_set_repeat_count(module_, loop ? -1 : 0);
    if (start) {
        openmpt_module_set_position_seconds(module_, 0.0);
    } else {
        openmpt_module_set_position_order_row(module_, order, row);
    }
    lastOrder_ = lastRow_ = -1;
    ended_ = false;
    return 0;
}

void ModuleChannel::SetRowCallback(RowCallback callback, void* user) {
    callback_ = callback;
    callbackUser_ = user;
}

size_t ModuleChannel::Render(int16_t* out, size_t frames) {
    UseCheapFilter(false);
    return Play(out, frames);
}

size_t ModuleChannel::Skip(size_t frames) {
    // Rows fall on the same frames whatever the interpolation; the one-tap filter only
    // makes the mixing cheaper.
    UseCheapFilter(true);
    return Play(nullptr, frames);
}

void ModuleChannel::UseCheapFilter(bool cheap) {
    // Changing the filter rebuilds the resampler's tables: only on a change of use.
    if (!module_ || cheap == cheapFilter_) return;
    if (cheap) {
        openmpt_module_get_render_param(module_, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, &filterLength_);
        openmpt_module_set_render_param(module_, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    } else {
        openmpt_module_set_render_param(module_, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, filterLength_);
    }
    cheapFilter_ = cheap;
}

size_t ModuleChannel::Play(int16_t* out, size_t frames) {
    if (!module_ || ended_) return 0;
    int16_t scratch[kSliceFrames];
    size_t done = 0;
    while (done < frames) {
        const int32_t order = openmpt_module_get_current_order(module_);
        const int32_t row = openmpt_module_get_current_row(module_);
        const size_t slice = std::min(kSliceFrames, frames - done);
        const size_t got = out ? openmpt_module_read_interleaved_stereo(module_, kMixRate, slice,
                                                                        out + done * kMixChannels)
                               : openmpt_module_read_mono(module_, kMixRate, slice, scratch);
        if (got == 0) {
            ended_ = true;
            break;
        }
        // The row that was current before the slice is the one these frames played.
        if (order != lastOrder_ || row != lastRow_) {
            lastOrder_ = order;
            lastRow_ = row;
            if (callback_ && order >= 0 && row >= 0) callback_(PackPosition(order, row), callbackUser_);
        }
        done += got;
        if (got < slice) {
            ended_ = true;
            break;
        }
    }
    return done;
}

}  // namespace zep::audio
