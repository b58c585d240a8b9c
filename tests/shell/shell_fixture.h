// Test fixture: the rendering core over a recording device in a scratch folder, with
// message boxes and trace lines collected.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/gfx/recording_backend.h"
#include "platform/report/message_box.h"
#include "platform/report/trace.h"
#include "render/display.h"
#include "render/resource_manager.h"
#include "resources/vfs.h"

namespace zep::test {

inline std::vector<std::string>& Boxes() {
    static std::vector<std::string> boxes;
    return boxes;
}
inline void RecordBox(const char* caption, const char* text) { Boxes().push_back(std::string(caption) + ": " + text); }

inline std::string& Traced() {
    static std::string text;
    return text;
}
inline void RecordTrace(const char* line) { Traced() += line; }

inline gfx::RecordingBackend*& Recorder() {
    static gfx::RecordingBackend* backend = nullptr;
    return backend;
}

inline std::unique_ptr<gfx::Device> MakeScreenRecorder() { return gfx::MakeRecordingDevice(nullptr, &Recorder()); }

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A scratch working folder, collected boxes and trace lines, and the recording device
// factory installed (the display itself is opened by the tests that need it).
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override {
        Boxes().clear();
        Traced().clear();
        SetMessageBoxHook(RecordBox);
        SetTraceSink(RecordTrace);
        SetTraceEnabled(true);
        previousDir_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("zep_shell_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        SetDeviceFactory(MakeScreenRecorder);
    }
    void TearDown() override {
        SetDeviceFactory(nullptr);
        Recorder() = nullptr;
        SetTraceEnabled(false);
        SetTraceSink(nullptr);
        SetMessageBoxHook(nullptr);
        std::filesystem::current_path(previousDir_);
        std::filesystem::remove_all(dir_);
    }
    gfx::RecordingBackend& device() { return *Recorder(); }

    std::filesystem::path dir_, previousDir_;
};

// The display (640x480 windowed, 32 bits) and the resource manager over the recorder.
class DeviceTest : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        VfsInit();
        ASSERT_EQ(0, InitDirect3D());
        ASSERT_EQ(0, OpenDisplay(640, 480, 32, false, false, nullptr, "test", false));
        ASSERT_EQ(0, InitResourceManager());
        device().ClearCalls();
    }
    void TearDown() override {
        ShutdownResourceManager();
        CloseDevice();
        ShutdownDirect3D();
        VfsShutdown();
        ScratchTest::TearDown();
    }
};

}  // namespace zep::test
