/*
 * Supplies the current time from a replaceable source and does calendar arithmetic on plain dates.
 * Date differences and shifts go through a running day number, so month lengths, leap years and
 * daylight saving need no special cases. The source and the frozen time are shared statics without
 * locking.
 */
#include "platform/core/Clock.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace Platform {
namespace {
// An empty function stands for the system clock.
std::function<Clock::TimePoint()>& Source() {
    static std::function<Clock::TimePoint()> source;
    return source;
}
Clock::TimePoint& Frozen() {
    static Clock::TimePoint frozen;
    return frozen;
}
// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int DaysFromCivil(int y, int m, int d) {
    // Years are counted from March, which puts the leap day last. For 1970-01-01, y is 1969, era
    // 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
// The inverse of DaysFromCivil: 146097 is the number of days in a 400-year era, and the last line
// turns the March-based year back into a January-based one.
Clock::Date CivilFromDays(int z) {
    z += 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int y = yoe + era * 400;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int d = doy - (153 * mp + 2) / 5 + 1;
    const int m = mp + (mp < 10 ? 3 : -9);
    return {y + (m <= 2), m, d};
}
}  // namespace

Clock::TimePoint Clock::Now() { return Source() ? Source()() : std::chrono::system_clock::now(); }

Clock::Date Clock::DateOf(TimePoint t) {
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

Clock::Date Clock::Today() { return DateOf(Now()); }

int Clock::DaysBetween(const Date& a, const Date& b) {
    return DaysFromCivil(b.year, b.month, b.day) - DaysFromCivil(a.year, a.month, a.day);
}

Clock::Date Clock::AddDays(const Date& d, int days) { return CivilFromDays(DaysFromCivil(d.year, d.month, d.day) + days); }

std::string Clock::ShortDate(const Date& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d/%d/%04d", d.month, d.day, d.year);
    return buf;
}

// `out` is written only on success. "12/5/2024 10:00" passes, since text after the year is
// ignored, while "2/29/2023" fails the leap-year test.
bool Clock::ParseShortDate(const std::string& text, Date& out) {
    int m = 0, d = 0, y = 0;
    char tail = 0;
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    // Lenient like the culture parser: trailing time of day or spaces are allowed.
    if (std::sscanf(text.c_str() + start, "%d/%d/%d%c", &m, &d, &y, &tail) < 3) return false;
    if (m < 1 || m > 12 || d < 1 || y < 1 || y > 9999) return false;
    static const int lengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d > lengths[m - 1]) return false;
    if (m == 2 && d == 29 && !((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return false;
    out = {y, m, d};
    return true;
}

void Clock::SetSource(std::function<TimePoint()> source) { Source() = std::move(source); }

void Clock::Freeze(TimePoint at) {
    Frozen() = at;
    // The function reads the shared value at each call, so later changes by Advance show up in
    // Now.
    Source() = [] { return Frozen(); };
}

void Clock::Advance(std::chrono::seconds by) {
    // With no source set, time is first frozen at the present moment and then moved.
    if (!Source()) Freeze(std::chrono::system_clock::now());
    Frozen() += by;
}

}  // namespace Platform
