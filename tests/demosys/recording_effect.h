// An effect that logs every call it receives, with answers the test can set.
#pragma once
#include <string>
#include <vector>

#include "demosys/effect.h"

namespace zep::test {

// Calls of every RecordingEffect, in order: "A.Start", "A.Render", "A.PreLayer3", ...
std::vector<std::string>& CallLog();
// The log without per-layer and per-frame noise: only the calls named in keep.
std::vector<std::string> CallsOf(const std::vector<std::string>& keep);

class RecordingEffect : public Effect {
public:
    explicit RecordingEffect(const char* name) : Effect(name) {}
    int Load() override {
        Log("Load");
        return loadResult;
    }
    int Shut() override {
        Log("Shut");
        return 0;
    }
    int Start(float) override {
        Log("Start");
        return 0;
    }
    int Stop() override {
        Log("Stop");
        return 0;
    }
    void BeginFrame(float) override { Log("BeginFrame"); }
    void PreRender(float) override { Log("PreRender"); }
    int Render(float t) override {
        lastRenderTime = t;
        Log("Render");
        return renderResult;
    }
    void PostRender(float) override { Log("PostRender"); }
    void EndFrame(float) override { Log("EndFrame"); }
    void PreLayer(int layer, float) override { Log("PreLayer" + std::to_string(layer)); }
    void PostLayer(int layer, float) override { Log("PostLayer" + std::to_string(layer)); }
    int Command(float t, const char* text) override {
        Log(std::string("Command ") + text);
        Effect::Command(t, text);
        return commandResult;
    }

    // Back to a freshly constructed state (tests share these process-wide objects).
    void Restore() {
        layer = 0;
        owner = nullptr;
        loadResult = 0;
        renderResult = 1;
        commandResult = 0;
        lastRenderTime = -1.0f;
    }

    int loadResult = 0;
    int renderResult = 1;
    int commandResult = 0;
    float lastRenderTime = -1.0f;

private:
    void Log(const std::string& what) { CallLog().push_back(std::string(name) + "." + what); }
};

}  // namespace zep::test
