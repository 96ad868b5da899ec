#pragma once

#include <functional>
#include <map>
#include <memory>

// A shared switch that asks running work to stop. Copies share one state, so the
// caller keeps one copy and hands another to the operation it may cancel.
class CancellationToken {
public:
    CancellationToken()
        : _state(std::make_shared<State>())
    {
    }

    void cancel() const
    {
        if (_state->cancelled)
            return;
        _state->cancelled = true;
        // Callbacks may unsubscribe while running; walk a copy.
        const auto callbacks = _state->callbacks;
        for (const auto& [id, callback] : callbacks)
            callback();
    }

    bool isCancelled() const { return _state->cancelled; }

    // Runs `callback` on cancel (at once when already cancelled); returns an id for unsubscribe.
    int subscribe(std::function<void()> callback) const
    {
        const int id = ++_state->nextId;
        if (_state->cancelled) {
            callback();
            return id;
        }
        _state->callbacks.emplace(id, std::move(callback));
        return id;
    }

    void unsubscribe(int id) const { _state->callbacks.erase(id); }

private:
    struct State {
        bool cancelled = false;
        int nextId = 0;
        std::map<int, std::function<void()>> callbacks;
    };
    std::shared_ptr<State> _state;
};
