#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Object.h"

namespace Platform {

// A typed event: a list of callbacks, empty while nobody listens. Member
// handlers are identified by subscriber + member, so Remove takes exactly
// what Add was given. Handlers of destroyed objects are skipped.
// Copies start empty: subscriptions belong to one instance.
template <class... Args>
class Event {
public:
    Event() = default;
    Event(const Event&) {}
    Event& operator=(const Event&) { return *this; }

    template <class C, class R, class... P>
    void Add(C* subscriber, R (C::*member)(P...)) {
        if (!subscriber) return;
        Entry e;
        e.subscriber = subscriber;
        e.key = KeyOf(member);
        if constexpr (std::is_base_of_v<Object, C>) e.alive = static_cast<Object*>(subscriber)->Handle();
        e.fn = [subscriber, member](Args... args) { (subscriber->*member)(args...); };
        entries_.push_back(std::move(e));
    }

    template <class C, class R, class... P>
    void Remove(C* subscriber, R (C::*member)(P...)) {
        auto key = KeyOf(member);
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->subscriber == subscriber && it->key == key) {
                entries_.erase(it);  // one subscription per Remove, as delegates do
                return;
            }
    }

    // A lambda subscription; keep the token to remove it.
    uint64_t Add(std::function<void(Args...)> fn) {
        Entry e;
        e.token = ++nextToken_;
        e.fn = std::move(fn);
        entries_.push_back(std::move(e));
        return e.token;
    }
    void Remove(uint64_t token) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->token == token) {
                entries_.erase(it);
                return;
            }
    }

    template <class C, class R, class... P>
    bool Contains(C* subscriber, R (C::*member)(P...)) const {
        auto key = KeyOf(member);
        for (auto& e : entries_)
            if (e.subscriber == subscriber && e.key == key) return true;
        return false;
    }

    bool Empty() const { return entries_.empty(); }
    size_t Count() const { return entries_.size(); }
    void Clear() { entries_.clear(); }

    // Calls every callback in subscription order. Works on a copy, so handlers
    // may add or remove subscriptions; the change applies from the next call.
    void Invoke(Args... args) const {
        if (entries_.empty()) return;
        auto snapshot = entries_;
        for (auto& e : snapshot) {
            if (e.alive && !e.alive->target) continue;
            e.fn(args...);
        }
    }

private:
    using Key = std::array<unsigned char, 2 * sizeof(void*)>;
    template <class M>
    static Key KeyOf(M member) {
        static_assert(sizeof(M) <= sizeof(Key));
        Key key{};
        std::memcpy(key.data(), &member, sizeof(M));
        return key;
    }
    struct Entry {
        const void* subscriber = nullptr;
        Key key{};
        uint64_t token = 0;
        std::shared_ptr<ObjectHandle> alive;
        std::function<void(Args...)> fn;
    };
    std::vector<Entry> entries_;
    uint64_t nextToken_ = 0;
};

// The helpers every component raises its events through.
namespace Events {
template <class... Args, class... A>
void Notify(const Event<Args...>& event, A&&... args) {
    static_assert(sizeof...(A) <= 4);
    event.Invoke(std::forward<A>(args)...);
}
inline void NotifyIfNeeded(bool flag, const Event<>& event) {
    if (flag) event.Invoke();
}
template <class... Args, class... A>
void Notify(bool flag, const Event<Args...>& event, A&&... args) {
    static_assert(sizeof...(A) >= 1 && sizeof...(A) <= 3);
    if (flag) event.Invoke(std::forward<A>(args)...);
}
}  // namespace Events

}  // namespace Platform
