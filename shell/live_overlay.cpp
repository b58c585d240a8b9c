// The live overlay's two panels: the show's state (Tab) and the load's problems.
#include "shell/live_overlay.h"

#include <imgui.h>

#include <chrono>
#include <cstdio>

#include "demosys/effect.h"
#include "demosys/timeline.h"
#include "render/display.h"
#include "shell/live_controls.h"
#include "shell/live_problems.h"

namespace zep {

namespace {

// Draws the show's state and the load's problems over a frame with Dear ImGui. Draw counts the
// show's new frame, keeps a copy if asked and adds the panels; Redraw starts from that copy
// instead and presents the result itself. Both end in Panels, which decides which panels appear.
// The pointers given to SetShow are held but not owned, so both objects must outlive the drawing.
constexpr ImGuiWindowFlags kPanel = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoInputs |
                                    ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string MusicPositionText() {
    const TimelineState& timeline = Timeline();
    char text[64];
    // A polled stream with a negative position fails both tests and reads "none", since the module
    // branch excludes streams.
    if (timeline.streamPolling && timeline.musicSeconds >= 0.0f) {
        std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(timeline.musicSeconds));
    } else if (timeline.musicPlaying && !timeline.streamPolling) {
        const ModulePosition p = timeline.MusicPosition();
        if (p.order < 0) return "order - row -";
        std::snprintf(text, sizeof text, "order %d row %d", p.order, p.row);
    } else {
        return "none";
    }
    return text;
}

std::vector<std::string> EffectsByLayer() {
    std::vector<std::string> lines;
    std::string off;
    for (int layer = 0; layer < kLayerCount; ++layer) {
        std::string line;
        for (ActiveNode* n = ActiveListHead(); n; n = n->next)
            if (!n->effect->owner && n->effect->layer == layer) line += std::string(" ") + n->effect->name;
        if (!line.empty()) lines.push_back(std::to_string(layer) + ":" + line);
    }
    // Collects the effects whose layer lies outside 0 to kLayerCount - 1, which the loop above
    // cannot match.
    for (ActiveNode* n = ActiveListHead(); n; n = n->next)
        if (!n->effect->owner && (n->effect->layer < 0 || n->effect->layer >= kLayerCount))
            off += std::string(" ") + n->effect->name;
    if (!off.empty()) lines.push_back("not drawn:" + off);
    return lines;
}

void LiveOverlay::SetShow(const LiveControls* controls, const LiveProblems* problems) {
    controls_ = controls;
    problems_ = problems;
}

void LiveOverlay::SetLoad(const std::string& summary, bool fellBack) {
    summary_ = summary;
    fellBack_ = fellBack;
}

void LiveOverlay::StatePanel(float t) {
    ImGui::SetNextWindowPos(ImVec2(4.0f, 4.0f));
    ImGui::SetNextWindowBgAlpha(0.65f);
    ImGui::Begin("show", nullptr, kPanel);
    ImGui::Text("%.2f s%s", static_cast<double>(t), controls_ && controls_->Paused() ? "  paused" : "");
    ImGui::Text("music %s", MusicPositionText().c_str());
    ImGui::Text("%.1f frames/s", static_cast<double>(rate_));
    for (const std::string& line : EffectsByLayer()) ImGui::TextUnformatted(line.c_str());
    if (!summary_.empty()) ImGui::TextDisabled("%s", summary_.c_str());
    ImGui::End();
}

// Uses problems_ without a check: Panels calls this only when the pointer is set.
void LiveOverlay::ProblemPanel() {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    // The pivot (0, 1) pins the panel's bottom left corner, so a longer list grows upwards from
    // the window's lower edge.
    ImGui::SetNextWindowPos(ImVec2(4.0f, size.y - 4.0f), ImGuiCond_Always, ImVec2(0.0f, 1.0f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(size.x - 8.0f, size.y * 0.5f));
    ImGui::SetNextWindowBgAlpha(0.8f);
    ImGui::Begin("problems", nullptr, kPanel);
    // The panel's width is capped and it cannot scroll, so a long message has to wrap or its end
    // would be cut off.
    ImGui::PushTextWrapPos(size.x - 16.0f);
    if (fellBack_) ImGui::TextColored(ImVec4(1.0f, 0.8f, 0.3f, 1.0f), "The new files cannot run: the last good show goes on.");
    for (const Diagnostic& d : problems_->Kept()) {
        const ImVec4 colour = d.severity == Severity::kError ? ImVec4(1.0f, 0.45f, 0.4f, 1.0f) : ImVec4(1.0f, 0.9f, 0.5f, 1.0f);
        ImGui::TextColored(colour, "%s", FormatDiagnostic(d).c_str());
    }
    if (problems_->Dropped() > 0) ImGui::TextDisabled("and %zu more on stderr", problems_->Dropped());
    ImGui::PopTextWrapPos();
    ImGui::End();
}

void LiveOverlay::Draw(float t) {
    const double now = Seconds();
    ++rateFrames_;
    if (rateSince_ == 0.0) rateSince_ = now;
    // The rate is renewed after at least half a second, which keeps the number readable: 30 frames
    // in 0.5 s give 60. Redrawn frames are not counted.
    if (now - rateSince_ >= 0.5) {
        rate_ = static_cast<float>(rateFrames_ / (now - rateSince_));
        rateFrames_ = 0;
        rateSince_ = now;
    }
    // Kept before the panels are drawn; otherwise Redraw would put new panels over old ones.
    if (keepFrames_) renderer_.KeepFrame();
    Panels(t);
}

bool LiveOverlay::Redraw(float t) {
    if (!renderer_.DrawKeptFrame()) return false;
    Panels(t);
    if (gfx::Device* device = GetDevice()) device->Present();
    return true;
}

void LiveOverlay::Panels(float t) {
    const double now = Seconds();
    const float since = lastDraw_ > 0.0 ? static_cast<float>(now - lastDraw_) : 0.0f;
    // Updated even when nothing is drawn, so a panel that comes back does not get the hidden time
    // as one long step.
    lastDraw_ = now;
    const bool problems = problems_ && (!problems_->Kept().empty() || fellBack_);
    if (!shown_ && !problems) return;
    // The first frame measures what a new panel holds; the frame shown has it in place.
    for (int pass = 0; pass < 2; ++pass) {
        // The elapsed time goes to the first pass alone, or ImGui's clock would advance twice for
        // one shown frame.
        if (!renderer_.NewFrame(pass == 0 ? since : 0.0f)) return;
        if (shown_) StatePanel(t);
        if (problems) ProblemPanel();
        if (pass == 0) renderer_.Discard();
    }
    renderer_.Render();
}

}  // namespace zep
