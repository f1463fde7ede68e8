#pragma once
#include <chrono>
#include <functional>
#include <string>

namespace Platform {

// Wall-clock "now" and "today". Everything that compares dates asks here, so
// tests can move the calendar.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    struct Date {
        int year = 1970, month = 1, day = 1;
        friend bool operator==(const Date&, const Date&) = default;
        friend auto operator<=>(const Date&, const Date&) = default;
    };

    static TimePoint Now();
    static Date Today();  // local calendar date of Now()
    static Date DateOf(TimePoint t);
    // Days from a to b (b later: positive).
    static int DaysBetween(const Date& a, const Date& b);
    static Date AddDays(const Date& d, int days);
    // Short date text of the invariant culture (M/d/yyyy) and its lenient parse.
    static std::string ShortDate(const Date& d);
    static bool ParseShortDate(const std::string& text, Date& out);

    // Replace the source of "now"; an empty function restores the system clock.
    static void SetSource(std::function<TimePoint()> source);
    // Convenience for tests: a fixed clock that Advance moves.
    static void Freeze(TimePoint at);
    static void Advance(std::chrono::seconds by);
};

}  // namespace Platform
