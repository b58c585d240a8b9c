// The overlay of a live run: where the show is (demo time, music position, frame rate,
// the active effects by layer), and the problems of the last load with their files and
// lines, drawn over each shown frame.
#pragma once
#include <string>
#include <vector>

#include "shell/overlay_renderer.h"

namespace zep {

class LiveControls;
class LiveProblems;

// The music as the overlay names it: "order 3 row 12" for a module, "41.20 s" for an
// MP3 stream, "none" when none plays.
std::string MusicPositionText();
// The active effects by layer, a line per layer that has any: "0: ESCENA_00 TEXT_00".
// Effects drawn by their owner are left out; effects on a layer that is not drawn say so.
std::vector<std::string> EffectsByLayer();

class LiveOverlay {
public:
    void SetShow(const LiveControls* controls, const LiveProblems* problems);
    // What the last load did: the new files run, or the last good ones again.
    void SetLoad(const std::string& summary, bool fellBack);
    // Tab: the panel with the show's state comes and goes; problems always show.
    void Toggle() { shown_ = !shown_; }
    bool Shown() const { return shown_; }

    // Draws over the frame just ended (demo time t), before it is presented. While frames
    // are kept, the frame as the show drew it is kept first.
    void Draw(float t);
    // A window keeps each frame, so that a paused show is drawn again under the overlay.
    void KeepFrames(bool keep) { keepFrames_ = keep; }
    // The kept frame at demo time t again with the overlay on it, presented. False when
    // there is none.
    bool Redraw(float t);
    // Before the device goes away (a reload): the overlay's own textures go first.
    void DropDeviceObjects() { renderer_.DropDeviceObjects(); }

private:
    void StatePanel(float t);
    void ProblemPanel();
    void Panels(float t);

    OverlayRenderer renderer_;
    const LiveControls* controls_ = nullptr;
    const LiveProblems* problems_ = nullptr;
    bool shown_ = true;
    bool keepFrames_ = false;
    std::string summary_;
    bool fellBack_ = false;
    double lastDraw_ = 0.0;
    double rateSince_ = 0.0;
    int rateFrames_ = 0;
    float rate_ = 0.0f;
};

}  // namespace zep
