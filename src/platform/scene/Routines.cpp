/*
 * Runs the coroutines and timed message calls of components, both kept in lists of the shared
 * World. StartRoutine wraps a Routine in a task and resumes it up to its first wait; the
 * awaitables record that wait and the innermost handle in the task's RoutineState. TickRoutines
 * later asks Due about each task and hands the ready ones to Resume. Tasks are looked up again by
 * id, because resumed code can itself start or stop routines.
 */
#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace Platform {

using Detail::RoutineState;
using Detail::RoutineTask;
using Detail::TheWorld;

void Seconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
    auto& s = Detail::StateOf(h);
    s.wait = RoutineState::Wait::Seconds;
    // The deadline is absolute: at time 12.0 a wait of 0.5 is due once time reaches 12.5. Zero
    // still costs a frame, because Due refuses the frame in which the wait began.
    s.until = Time::time() + seconds;
    s.leaf = h;
}

void RealSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
    auto& s = Detail::StateOf(h);
    s.wait = RoutineState::Wait::RealSeconds;
    s.until = Time::realtimeSinceStartup() + seconds;
    s.leaf = h;
}

namespace {
RoutineTask* FindTask(uint64_t id) {
    for (auto& t : TheWorld().routines)
        if (t && t->id == id) return t.get();
    return nullptr;
}

// Empties the slot but leaves it in the list, so the positions of other tasks do not shift;
// TickRoutines erases empty slots at its end.
void Free(uint64_t id) {
    auto& list = TheWorld().routines;
    for (auto& t : list)
        if (t && t->id == id) {
            auto doomed = std::move(t);  // destroys the coroutine frames
            t.reset();
            return;
        }
}

// Resumes the innermost waiting coroutine; frees the task when it is over.
void Resume(RoutineTask* task, std::coroutine_handle<> h) {
    const uint64_t id = task->id;
    task->running = true;
    // Cleared before resuming, because the next co_await fills the same state during h.resume();
    // clearing afterwards would wipe out the new wait.
    task->state->wait = RoutineState::Wait::None;
    task->state->operation.reset();
    task->state->predicate = nullptr;
    h.resume();
    task = FindTask(id);
    if (!task) return;
    task->running = false;
    task->waitFrame = Time::frameCount();
    // A child that ends hands control back to its parent, so finished is set only when the root
    // ends. A stop requested while the code was running takes effect here.
    if (task->state->finished || task->stop) Free(id);
}

bool Due(const RoutineTask& t, bool endOfFrame) {
    const auto& s = *t.state;
    using W = RoutineState::Wait;
    // This pass skips the frame check below: a wait for EndOfFrame begun in frame 10 can end in
    // frame 10, while the other waits are due from frame 11.
    if (endOfFrame) return s.wait == W::EndOfFrame;
    if (s.wait == W::EndOfFrame || s.wait == W::None) return false;
    if (Time::frameCount() <= t.waitFrame) return false;  // never twice in the frame it waited
    switch (s.wait) {
        case W::NextFrame:
            return true;
        case W::Seconds:
            return Time::time() >= s.until;
        case W::RealSeconds:
            return Time::realtimeSinceStartup() >= s.until;
        case W::Until:
            return !s.predicate || s.predicate();
        case W::Operation:
            return !s.operation || s.operation->IsDone();
        default:
            return false;
    }
}
}  // namespace

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!routine.Valid() || routine.Done()) return {};
    if (destroyed_ || !owner_ || !owner_->ActiveInHierarchy()) {
        LogWarning("A routine could not be started because " + (owner_ ? owner_->Name() : std::string("its object")) +
                   " is inactive");
        return {};
    }
    auto& w = TheWorld();
    auto task = std::make_unique<RoutineTask>();
    task->id = w.nextRoutineId++;
    task->owner = Ref<Component>(this);
    task->ownerRaw = this;
    task->state = std::make_unique<RoutineState>();
    // Must be set before the first resume, since each wait reaches its state through the promise.
    routine.GetHandle().promise().state = task->state.get();
    task->root = std::move(routine);
    RoutineTask* raw = task.get();
    const uint64_t id = raw->id;
    w.routines.push_back(std::move(task));
    Resume(raw, raw->root.GetHandle());
    return {id};
}

void Component::StopRoutine(RoutineHandle handle) {
    RoutineTask* t = FindTask(handle.id);
    if (!t || t->ownerRaw != this) return;
    if (t->running) t->stop = true;  // freed when it next suspends
    else Free(handle.id);
}

void Component::StopAllRoutines() { Detail::StopRoutinesOf(this); }

void Detail::StopRoutinesOf(const Component* owner) {
    auto& list = TheWorld().routines;
    // A null owner selects every routine. Ids are collected first because Free destroys coroutine
    // frames, whose destructors may change the list.
    std::vector<uint64_t> ids;
    for (auto& t : list)
        if (t && (!owner || t->ownerRaw == owner)) ids.push_back(t->id);
    for (uint64_t id : ids) {
        RoutineTask* t = FindTask(id);
        if (!t) continue;
        if (t->running) t->stop = true;
        else Free(id);
    }
}

void Detail::TickRoutines(bool endOfFrame) {
    auto& list = TheWorld().routines;
    // Routines started during this pass wait for the next one.
    std::vector<uint64_t> ids;
    ids.reserve(list.size());
    for (auto& t : list)
        if (t) ids.push_back(t->id);
    for (uint64_t id : ids) {
        RoutineTask* t = FindTask(id);
        if (!t || t->running) continue;
        if (!t->owner) {
            Free(id);
            continue;
        }
        if (!Due(*t, endOfFrame)) continue;
        Resume(t, t->state->leaf);
    }
    std::erase_if(list, [](const std::unique_ptr<RoutineTask>& t) { return !t; });
}

void Detail::TickInvokes() {
    auto& w = TheWorld();
    const double now = Time::time();
    std::vector<InvokeEntry> due;
    for (auto it = w.invokes.begin(); it != w.invokes.end();) {
        if (!it->owner) {
            it = w.invokes.erase(it);
        } else if (now >= it->at) {
            due.push_back(*it);
            if (it->repeatRate > 0) {
                // Advances one interval per pass, so late calls are caught up singly: with at 1.0,
                // rate 0.5 and now 2.2, the entry fires now and again in the next pass, for 1.5.
                it->at += it->repeatRate;
                ++it;
            } else {
                it = w.invokes.erase(it);
            }
        } else {
            ++it;
        }
    }
    for (auto& e : due)
        if (auto* c = e.owner.Get()) c->CallMessage(e.name);
}

}  // namespace Platform
