/*
 * Implements the shared test helpers: a log sink that stores lines, a self-deleting directory, and
 * a fixture that boots an engine on directories of its own. The fixture changes process-wide state
 * (paths, preference store, clock), so setup and shutdown follow a fixed order, and a restart
 * repeats the parts that shutdown undid.
 */
#include "support/EngineFixture.h"

#include <atomic>
#include <cstdlib>

#include "platform/storage/Paths.h"
#include "platform/storage/PreferenceStore.h"
#include <random>

#include <unistd.h>

namespace TestSupport {

LogCapture::LogCapture() {
    // The sink captures this object's address and replaces the previous one, which gets no lines
    // meanwhile. Nested captures must end in reverse order for the right sink to come back.
    previous_ = Platform::SetLogSink([this](Platform::LogLevel, const std::string& line) { lines_.push_back(line); });
}

LogCapture::~LogCapture() { Platform::SetLogSink(std::move(previous_)); }

bool LogCapture::Contains(const std::string& fragment) const {
    for (auto& l : lines_)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

TempDir::TempDir(const std::string& prefix) {
    static std::atomic<int> counter{0};
    std::random_device rd;
    // The process id separates parallel test programs, the counter separates directories within
    // one, and the random number guards against leftovers from a process that had the same id.
    path_ = std::filesystem::temp_directory_path() /
            (prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The overload with an error code reports failure without throwing, which matters in a
    // destructor.
    std::filesystem::remove_all(path_, ec);
}

EngineTest::EngineTest()
    : dataDir_(root_.Path() / "data"), contentDir_(root_.Path() / "content"), cacheDir_(root_.Path() / "cache") {
    std::filesystem::create_directories(dataDir_);
    std::filesystem::create_directories(contentDir_);
    std::filesystem::create_directories(cacheDir_);
    // 2026-06-15 10:00 UTC: a fixed day, far from month ends.
    Platform::Clock::Freeze(std::chrono::system_clock::time_point(std::chrono::seconds(1781517600)));
    Platform::PathSettings paths;
    paths.dataDir = dataDir_.string();
    paths.contentDir = contentDir_.string();
    paths.cacheDir = cacheDir_.string();
    paths.picturesDir = (root_.Path() / "pictures").string();
    Platform::Paths::Configure(paths);
    Platform::PreferenceStore::Open((dataDir_ / "preferences.db").string());
    // The engine starts once its paths and preferences are in place.
    engine_ = std::make_unique<Platform::Engine>();
}

std::filesystem::path EngineTest::RealContentDir() {
    if (const char* dir = std::getenv("TIVOLANTI_CONTENT_DIR")) return dir;
    return TIVOLANTI_DEFAULT_CONTENT_DIR;
}

void EngineTest::UseRealContent() {
    // Starts from the current settings so that the data, cache and picture directories stay
    // temporary.
    Platform::PathSettings paths = Platform::Paths::Current();
    paths.contentDir = RealContentDir().string();
    Platform::Paths::Configure(paths);
}

EngineTest::~EngineTest() { ShutdownEngine(); }

void EngineTest::ShutdownEngine() {
    // TearDown and the destructor both come here, so the second call must do nothing.
    if (!engine_) return;
    engine_.reset();
    Platform::PreferenceStore::Close();
    Platform::Clock::SetSource(nullptr);
}

void EngineTest::RestartEngine() {
    ShutdownEngine();
    // Shutdown removed the clock source, so it is frozen again at the starting moment. Time
    // advanced before the restart is lost.
    Platform::Clock::Freeze(std::chrono::system_clock::time_point(std::chrono::seconds(1781517600)));
    Platform::PreferenceStore::Open((dataDir_ / "preferences.db").string());
    engine_ = std::make_unique<Platform::Engine>();
}

void EngineTest::StepSeconds(float total, float frame) {
    // The small margin keeps rounding in the sum from adding a frame. A total of 0.05 with frames
    // of 0.02 takes three steps, at 0, 0.02 and 0.04.
    for (float t = 0; t < total - 1e-6f; t += frame) Step(frame);
}

}  // namespace TestSupport
