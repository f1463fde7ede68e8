#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace Platform {

enum class LogLevel { Info, Warning, Error };

// The one diagnostic channel. Lines go to stderr unless a sink is installed
// (tests install one to assert on exact texts).
void Log(std::string_view message);
void LogWarning(std::string_view message);
void LogError(std::string_view message);
void LogAt(LogLevel level, std::string_view message);

using LogSink = std::function<void(LogLevel, const std::string&)>;
// Returns the previous sink so scopes can restore it.
LogSink SetLogSink(LogSink sink);

}  // namespace Platform
