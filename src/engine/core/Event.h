#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bb {

// A control's event (a button's click, a toggle's value change). Listeners come from two places:
// actions bound by "Class.Operation" name in a template, and listeners added by code. Invoking
// runs them all in the order they were added.
template<typename... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;
    using Token = int;

    Token AddListener(Listener fn, std::string actionName = {})
    {
        const Token token = mNextToken++;
        mListeners.push_back({token, std::move(fn), std::move(actionName)});
        return token;
    }
    void RemoveListener(Token token)
    {
        std::erase_if(mListeners, [token](const Entry& e) { return e.token == token; });
    }
    void RemoveAllListeners() { mListeners.clear(); }

    void Invoke(Args... args) const
    {
        // A copy: a listener may add or remove listeners (or destroy the control).
        const auto listeners = mListeners;
        for (const Entry& e : listeners)
            if (e.fn)
                e.fn(args...);
    }

    // True when a template bound this action name ("UIHome.OnPlay") to the event.
    bool HasAction(const std::string& actionName) const
    {
        for (const Entry& e : mListeners)
            if (e.action == actionName)
                return true;
        return false;
    }
    size_t ListenerCount() const { return mListeners.size(); }

private:
    struct Entry {
        Token token;
        Listener fn;
        std::string action;
    };
    std::vector<Entry> mListeners;
    Token mNextToken = 1;
};

} // namespace bb
