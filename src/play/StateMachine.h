#pragma once
#include <functional>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Event.h"

namespace Mervanta::Utilities::Deprecated::States {

class StateMachine;

// A state on its own scene object: active exactly while it is current.
class State : public Platform::Component {
public:
    virtual void StartState(StateMachine* stateMachine, State* prevState);
    virtual void StopState(StateMachine* stateMachine, State* nextState);
    const std::vector<std::function<void()>>& StartEventDelegates() const { return startEventDelegates; }
    const std::vector<std::function<void()>>& StopEventDelegates() const { return stopEventDelegates; }

    // Scene values.
    std::vector<std::function<void()>> startEventDelegates, stopEventDelegates;
};

class StateMachine : public Platform::Component {
public:
    Platform::Event<StateMachine*, State*, State*> CurrentStateWillChange, CurrentStateChanged;

    State* CurrentState() const { return currentState.Get(); }
    // A state that is current already or is not listed is refused.
    void SetCurrentState(State* state);
    void Reset() { SetCurrentState(defaultState.Get()); }
    State* DefaultState() const { return defaultState.Get(); }
    const std::vector<Platform::Ref<State>>& States() const { return states; }

    // Scene values.
    Platform::Ref<State> defaultState;
    std::vector<Platform::Ref<State>> states;

protected:
    void Awake() override;
    void Start() override { Reset(); }

private:
    Platform::Ref<State> currentState;
};

}  // namespace Mervanta::Utilities::Deprecated::States
