/*
 * Turns the text of an input script into a list of single-frame actions and replays it through
 * InputSystem. Load reads the text and hands it to Parse, which goes line by line, splits a tap, a
 * drag or a key press into one action per frame, and sorts the result by frame. Play then walks
 * that list with the cursor next_, so the list is played once and its frame argument is meant to
 * grow from call to call. What is not input goes back to the caller.
 */
#include "platform/backend/InputScript.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/storage/File.h"

namespace Platform {
namespace {

using Kind = InputScript::Action::Kind;

// Splits at whitespace, so runs of blanks and a trailing carriage return vanish; a blank line
// gives an empty list.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The number must fill the whole string: "12x", "+5" and "" give none, as does a value too large
// for an int. A minus sign passes, so callers check the range themselves.
std::optional<int> ToInt(const std::string& s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// from_chars also reads "inf" and "nan"; they are refused here because the range checks in Parse
// compare with > and a NaN would slip through them.
std::optional<float> ToFloat(const std::string& s) {
    float v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The cast matters: std::tolower is undefined for the negative values a plain char can hold.
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Upper and lower case count the same. The table is searched first, then single letters, digits
// and F1 to F12; a name that fits none of them gives none.
std::optional<KeyCode> InputScript::KeyFromName(std::string_view raw) {
    const std::string name = Lower(std::string(raw));
    static const std::pair<const char*, KeyCode> named[] = {
        {"escape", KeyCode::Escape},
        {"esc", KeyCode::Escape},
        {"back", KeyCode::Escape},
        {"return", KeyCode::Return},
        {"enter", KeyCode::Return},
        {"space", KeyCode::Space},
        {"backspace", KeyCode::Backspace},
        {"tab", KeyCode::Tab},
        {"delete", KeyCode::Delete},
        {"up", KeyCode::UpArrow},
        {"down", KeyCode::DownArrow},
        {"left", KeyCode::LeftArrow},
        {"right", KeyCode::RightArrow},
        {"home", KeyCode::Home},
        {"end", KeyCode::End},
        {"pageup", KeyCode::PageUp},
        {"pagedown", KeyCode::PageDown},
        {"menu", KeyCode::Menu},
        {"shift", KeyCode::LeftShift},
        {"control", KeyCode::LeftControl},
        {"ctrl", KeyCode::LeftControl},
        {"alt", KeyCode::LeftAlt},
    };
    for (auto& [n, k] : named)
        if (name == n) return k;
    // Counts on the letter codes being consecutive in KeyCode: "c" is A + 2. The digits and
    // function keys below rest on the same rule.
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return KeyCode(int(KeyCode::A) + (name[0] - 'a'));
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return KeyCode(int(KeyCode::Alpha0) + (name[0] - '0'));
    // At least two characters, so a lone "f" has already been taken as the letter. "f12" becomes
    // F1 + 11; "f13" and "fx" fall through to none.
    if (name.size() >= 2 && name[0] == 'f')
        if (auto n = ToInt(name.substr(1)); n && *n >= 1 && *n <= 12) return KeyCode(int(KeyCode::F1) + *n - 1);
    return std::nullopt;
}

// All or nothing: the first bad line ends the parse and the actions gathered so far are dropped.
// The error pointer may be null.
std::optional<InputScript> InputScript::Parse(std::string_view text, const std::string& name, std::string* error) {
    InputScript script;
    // Checked before the text is copied into the stream below.
    if (text.size() > MaxScriptBytes) {
        if (error) *error = name + ": the script is larger than " + std::to_string(MaxScriptBytes >> 20) + " MiB";
        return std::nullopt;
    }
    // Holds from one line to the next in the order of the text, not of the frames: a tap written
    // above "pointer touch" stays a mouse tap even if its frame is later.
    bool touch = false;
    int lineNumber = 0;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        auto fail = [&](const std::string& why) -> std::optional<InputScript> {
            if (error) *error = name + ":" + std::to_string(lineNumber) + ": " + why;
            return std::nullopt;
        };
        // The cut comes before the words are split, so a '#' ends typed text and screenshot paths
        // too.
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        auto w = Words(line);
        if (w.empty()) continue;
        if (w[0] == "pointer") {
            if (w.size() != 2 || (w[1] != "touch" && w[1] != "mouse"))
                return fail("expected 'pointer touch' or 'pointer mouse'");
            touch = w[1] == "touch";
            continue;
        }
        // The size test also makes w[1] and w[2] valid for the rest of the loop.
        if (w[0] != "at" || w.size() < 3) return fail("expected 'at FRAME ACTION ...'");
        auto frame = ToInt(w[1]);
        if (!frame || *frame < 0) return fail("'" + w[1] + "' is not a frame number");
        if (*frame > MaxFrame)
            return fail("frame " + w[1] + " is beyond the last frame a script may use (" + std::to_string(MaxFrame) +
                        ")");
        const std::string& action = w[2];
        std::vector<float> numbers;
        // Demands exactly that many words after the action, each a finite number, so a surplus
        // word is an error as well. On success numbers[i] belongs to word 3 + i, which outOfRange
        // uses for its message.
        auto needNumbers = [&](size_t count) -> bool {
            if (w.size() != 3 + count) return false;
            numbers.clear();
            for (size_t i = 3; i < w.size(); ++i) {
                auto v = ToFloat(w[i]);
                if (!v) return false;
                numbers.push_back(*v);
            }
            return true;
        };
        // Positions (and scroll steps) within a sane range; a message naming the bound otherwise.
        auto outOfRange = [&](size_t count, float limit, const char* what) -> std::optional<std::string> {
            for (size_t i = 0; i < count && i < numbers.size(); ++i)
                if (std::fabs(numbers[i]) > limit)
                    return std::string(what) + " " + w[3 + i] + " is beyond +-" + std::to_string(int64_t(limit));
            return std::nullopt;
        };
        // The frame after the gesture's last one must also fit.
        auto lastFrameFits = [&](int64_t last) { return last <= int64_t(MaxFrame); };
        // The returned pointer lasts only until the next add, because a growing vector may move
        // its elements; the callers below use it at once.
        auto add = [&](int at, Kind kind, Vector2 p = {0, 0}) {
            Action a;
            a.frame = at;
            a.kind = kind;
            a.position = p;
            a.touch = touch;
            script.actions_.push_back(a);
            return &script.actions_.back();
        };
        const int f = *frame;
        if (action == "tap") {
            if (!needNumbers(2)) return fail("expected 'tap X Y'");
            if (auto why = outOfRange(2, MaxCoordinate, "position")) return fail(*why);
            // A tap on MaxFrame itself is refused, since its release would fall one frame later.
            if (!lastFrameFits(int64_t(f) + 1)) return fail("the tap ends after frame " + std::to_string(MaxFrame));
            add(f, Kind::PointerDown, {numbers[0], numbers[1]});
            add(f + 1, Kind::PointerUp, {numbers[0], numbers[1]});
        } else if (action == "press" || action == "move" || action == "release") {
            if (!needNumbers(2)) return fail("expected '" + action + " X Y'");
            if (auto why = outOfRange(2, MaxCoordinate, "position")) return fail(*why);
            add(f,
                action == "press"  ? Kind::PointerDown
                : action == "move" ? Kind::PointerMove
                                   : Kind::PointerUp,
                {numbers[0], numbers[1]});
        } else if (action == "drag") {
            // FRAMES is checked as a float before any conversion: 3e9 does not fit an int.
            if (!needNumbers(5) || numbers[4] < 1 || numbers[4] != std::floor(numbers[4]))
                return fail("expected 'drag X1 Y1 X2 Y2 FRAMES' with FRAMES at least 1");
            // Must come before the conversion to int below, which is undefined for a float that
            // does not fit.
            if (numbers[4] > float(MaxDragFrames))
                return fail("a drag of " + w[7] + " frames is longer than " + std::to_string(MaxDragFrames));
            // Only the first four numbers are positions; the fifth is the frame count.
            if (auto why = outOfRange(4, MaxCoordinate, "position")) return fail(*why);
            const Vector2 from{numbers[0], numbers[1]}, to{numbers[2], numbers[3]};
            const int steps = int(numbers[4]);
            if (!lastFrameFits(int64_t(f) + steps + 1))
                return fail("the drag ends after frame " + std::to_string(MaxFrame));
            // Tested before anything is added, so a long drag cannot push the list past the limit
            // first. The 2 stands for the press and the release.
            if (script.actions_.size() + size_t(steps) + 2 > MaxActions)
                return fail("more than " + std::to_string(MaxActions) + " actions");
            // "at 60 drag 100 100 400 100 20" gives 22 actions: the press on frame 60, moves on 61
            // to 80 (the tenth, on frame 70, at x = 250) and the release on frame 81.
            add(f, Kind::PointerDown, from);
            for (int i = 1; i <= steps; ++i)
                add(f + i, Kind::PointerMove, from + (to - from) * (float(i) / float(steps)));
            add(f + steps + 1, Kind::PointerUp, to);
        } else if (action == "scroll") {
            if (!needNumbers(2)) return fail("expected 'scroll DX DY'");
            if (auto why = outOfRange(2, MaxScroll, "scroll step")) return fail(*why);
            // The position field carries the scroll step here, and Play passes it on without
            // turning y over.
            add(f, Kind::Scroll, {numbers[0], numbers[1]});
        } else if (action == "key") {
            if (w.size() != 4) return fail("expected 'key NAME'");
            auto key = KeyFromName(w[3]);
            if (!key) return fail("unknown key '" + w[3] + "'");
            if (!lastFrameFits(int64_t(f) + 1)) return fail("the key press ends after frame " + std::to_string(MaxFrame));
            add(f, Kind::KeyDown)->key = *key;
            add(f + 1, Kind::KeyUp)->key = *key;
        } else if (action == "text" || action == "screenshot") {
            if (w.size() < 4) return fail("expected '" + action + " ...'");
            // The rest of the line as written (inner spaces kept).
            const size_t start = line.find(w[3], line.find(action) + action.size());
            // The search for the first word starts behind the action, so "text text" types the
            // second word and not the action itself. The loop below strips the blanks left before
            // a comment, and a carriage return.
            std::string rest = line.substr(start);
            while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.pop_back();
            add(f, action == "text" ? Kind::Text : Kind::Screenshot)->text = rest;
        } else if (action == "resize") {
            // The words are read only when the count fits; a wrong count ends in the same message
            // as a bad number.
            const auto width = w.size() == 5 ? ToInt(w[3]) : std::nullopt;
            const auto height = w.size() == 5 ? ToInt(w[4]) : std::nullopt;
            if (!width || !height || *width < MinResizeSide || *height < MinResizeSide || *width > MaxResizeSide ||
                *height > MaxResizeSide)
                return fail("expected 'resize WIDTH HEIGHT' in pixels from " + std::to_string(MinResizeSide) + " to " +
                            std::to_string(MaxResizeSide));
            add(f, Kind::Resize)->size = {*width, *height};
        } else if (action == "wait") {
            const auto ms = w.size() == 4 ? ToInt(w[3]) : std::nullopt;
            if (!ms || *ms < 0 || *ms > MaxWaitMilliseconds)
                return fail("expected 'wait MILLISECONDS' from 0 to " + std::to_string(MaxWaitMilliseconds));
            // Wait borrows size.x for its milliseconds; it has no field of its own.
            add(f, Kind::Wait)->size = {*ms, 0};
        } else if (action == "quit") {
            if (w.size() != 3) return fail("expected 'quit'");
            add(f, Kind::Quit);
        } else {
            return fail("unknown action '" + action + "'");
        }
        // Catches the actions that add one or two entries per line; a list of exactly MaxActions
        // passes.
        if (script.actions_.size() > MaxActions) return fail("more than " + std::to_string(MaxActions) + " actions");
    }
    // Lines may come in any frame order, but Play stops at the first later frame and so needs them
    // sorted. Stability keeps the order of the text within a frame: with taps at 30 and then 31,
    // the first release and the second press share frame 31, and the release must stay in front.
    std::stable_sort(script.actions_.begin(), script.actions_.end(),
                     [](const Action& a, const Action& b) { return a.frame < b.frame; });
    return script;
}

// The path serves as the script's name, so a parse error is logged as path, line and reason.
std::optional<InputScript> InputScript::Load(const std::string& path) {
    auto text = File::ReadAllText(path, MaxScriptBytes);
    if (!text) {
        LogError("Input script: cannot read '" + path + "'");
        return std::nullopt;
    }
    std::string error;
    auto script = Parse(*text, path, &error);
    if (!script) LogError("Input script: " + error);
    return script;
}

// Each action is handed out once: after Play(5), a call of Play(8) delivers frames 6, 7 and 8
// together. The returned actions can be carried out only after all input of the call was injected,
// even input written below them.
std::vector<InputScript::Action> InputScript::Play(int frame, int screenHeight) {
    std::vector<Action> forCaller;
    // Actions of frames already gone by are played now, in their order.
    while (next_ < actions_.size() && actions_[next_].frame <= frame) {
        const Action& a = actions_[next_++];
        // From the script's top-left origin to InputSystem's bottom-left one: at a height of 800,
        // y = 0 becomes 799 and y = 400 becomes 399. The height is that of this call, so a resize
        // returned here affects later calls only.
        const Vector2 p{a.position.x, float(screenHeight - 1) - a.position.y};
        switch (a.kind) {
            case Kind::PointerDown:
                // Scripted gestures use one pointer: finger 0, or mouse button 0.
                if (a.touch)
                    InputSystem::InjectTouch(0, TouchPhase::Began, p);
                else
                    InputSystem::InjectMouseButton(0, true, p);
                break;
            case Kind::PointerMove:
                if (a.touch)
                    InputSystem::InjectTouch(0, TouchPhase::Moved, p);
                else
                    InputSystem::InjectMouseMove(p);
                break;
            case Kind::PointerUp:
                if (a.touch)
                    InputSystem::InjectTouch(0, TouchPhase::Ended, p);
                else
                    InputSystem::InjectMouseButton(0, false, p);
                break;
            case Kind::Scroll:
                // A step has no origin, so the unflipped value is passed.
                InputSystem::InjectMouseScroll(a.position);
                break;
            case Kind::KeyDown:
                InputSystem::InjectKey(a.key, true);
                break;
            case Kind::KeyUp:
                InputSystem::InjectKey(a.key, false);
                break;
            case Kind::Text:
                InputSystem::InjectText(a.text);
                break;
            case Kind::Screenshot:
            case Kind::Quit:
            case Kind::Resize:
            case Kind::Wait:
                forCaller.push_back(a);
                break;
        }
    }
    return forCaller;
}

}  // namespace Platform
