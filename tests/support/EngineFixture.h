#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"

namespace TestSupport {

// Collects log lines while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& Lines() const { return lines_; }
    bool Contains(const std::string& fragment) const;
    void Clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    Platform::LogSink previous_;
};

// A unique temporary directory, removed with the object.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "tivolanti-test");
    ~TempDir();
    const std::filesystem::path& Path() const { return path_; }
    std::string Str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Boots a headless engine with temporary data, content and cache directories,
// a frozen wall clock and a log capture. Tests step frames and move the clock.
class EngineTest : public ::testing::Test {
protected:
    EngineTest();
    ~EngineTest() override;

    // The engine goes down before the fixture's members, so components that
    // touch fixture state while they are torn down find it still alive.
    void TearDown() override { ShutdownEngine(); }
    void ShutdownEngine();
    // Shuts the engine down and boots a new one on the same directories, as
    // a second run of the program would (the clock is frozen again).
    void RestartEngine();

    Platform::Engine& engine() { return *engine_; }
    void Step(float seconds = 1.0f / 60.0f) { engine_->Step(seconds); }
    void StepFrames(int frames, float seconds = 1.0f / 60.0f) { engine_->RunFrames(frames, seconds); }
    // Steps whole frames until at least this much time has passed.
    void StepSeconds(float total, float frame = 1.0f / 60.0f);
    void AdvanceClock(std::chrono::seconds by) { Platform::Clock::Advance(by); }
    // The project's built-in content (drawings, sounds, texts).
    static std::filesystem::path RealContentDir();
    void UseRealContent();

    TempDir root_;
    std::filesystem::path dataDir_, contentDir_, cacheDir_;
    LogCapture log_;

private:
    std::unique_ptr<Platform::Engine> engine_;
};

}  // namespace TestSupport
