/*
 * Ties a directory on disk and the process-wide log sink to the lifetime of an object:
 * constructors acquire, destructors put things back. Nested captures must end in reverse order,
 * which block scope gives.
 */
#pragma once
// Small helpers for storage, graphics and foundation tests: a unique
// temporary directory removed at the end, and a capture of log lines.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Log.h"

namespace StorageTestSupport {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tivolanti-test-XXXXXX").string();
        // mkdtemp writes the unique name into the pattern itself. If it fails, path_ stays empty
        // and the destructor removes nothing.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

class LogCapture {
public:
    struct Line {
        Platform::LogLevel level;
        std::string text;
    };
    LogCapture() {
        // The sink captures this, so the object must stay in place while it is installed; hence no
        // copying.
        previous_ = Platform::SetLogSink([this](Platform::LogLevel level, const std::string& text) {
            lines_.push_back({level, text});
        });
    }
    ~LogCapture() { Platform::SetLogSink(std::move(previous_)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& Lines() const { return lines_; }
    size_t Count() const { return lines_.size(); }
    bool Contains(const std::string& part) const {
        for (const auto& line : lines_)
            if (line.text.find(part) != std::string::npos) return true;
        return false;
    }
    void Clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
    Platform::LogSink previous_;
};

}  // namespace StorageTestSupport
