/*
 * Sends each message either to the installed sink or, when none is set, to stderr with a prefix
 * for its level.
 */
#include "platform/core/Log.h"

#include <cstdio>

namespace Platform {
namespace {
LogSink& Sink() {
    static LogSink sink;
    return sink;
}
}  // namespace

void LogAt(LogLevel level, std::string_view message) {
    if (auto& sink = Sink()) {
        sink(level, std::string(message));
        return;
    }
    const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    // A string_view need not end in a zero, so its length is passed along.
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(message.size()), message.data());
}

void Log(std::string_view message) { LogAt(LogLevel::Info, message); }
void LogWarning(std::string_view message) { LogAt(LogLevel::Warning, message); }
void LogError(std::string_view message) { LogAt(LogLevel::Error, message); }

// Installing an empty sink brings stderr output back.
LogSink SetLogSink(LogSink sink) {
    LogSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

}  // namespace Platform
