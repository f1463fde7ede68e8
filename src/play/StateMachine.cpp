/*
 * Moves a state machine from one listed state to the next and switches their scene objects along
 * with it. Awake turns the listed objects off, so that the default state chosen in Start begins
 * from a known position.
 */
#include "play/StateMachine.h"

namespace Mervanta::Utilities::Deprecated::States {

namespace {
void Run(const std::vector<std::function<void()>>& list) {
    auto copy = list;
    for (auto& f : copy)
        if (f) f();
}
}  // namespace

void State::StartState(StateMachine*, State*) { Run(startEventDelegates); }
void State::StopState(StateMachine*, State*) { Run(stopEventDelegates); }

void StateMachine::Awake() {
    for (auto& s : states)
        if (State* state = s.Get()) state->sceneObject().SetActive(false);
}

void StateMachine::SetCurrentState(State* next) {
    if (!next || next == currentState.Get()) return;
    bool listed = false;
    for (auto& s : states) listed = listed || s.Get() == next;
    // Leaves before any event is sent, so a refused state has no side effects.
    if (!listed) return;
    State* previous = currentState.Get();
    // Listeners hear this while the previous state is still current and active. StopState then
    // runs before its object is switched off, and StartState runs once the next object is on.
    Platform::Events::Notify(CurrentStateWillChange, this, previous, next);
    if (previous) {
        previous->StopState(this, next);
        previous->sceneObject().SetActive(false);
    }
    currentState = next;
    next->sceneObject().SetActive(true);
    next->StartState(this, previous);
    Platform::Events::Notify(CurrentStateChanged, this, next, previous);
}

}  // namespace Mervanta::Utilities::Deprecated::States
