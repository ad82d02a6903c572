#pragma once

#include "common/CallbackId.h"
#include "engine/core/Ref.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace bb {

// The game's action type: `Callback<>` takes no arguments, `Callback<T>` to
// `Callback<T, U, V, W>` take one to four. It holds any number of targets; invoking it runs
// every target once, in the order they were attached. Like a multicast delegate it is a value:
// copies share nothing observable, `+=` appends another callback's targets, `-=` removes the
// last occurrence of another callback's targets.
//
// Invoking runs the targets as they were when the call started: a target that adds or removes
// targets, or destroys the object that holds this callback, affects only later calls. A target
// bound through a Ref is skipped once its object is destroyed, so prefer that form for
// components; a target bound to a raw pointer must be removed before its object goes away.
// A member function of Class that can be called with Args (exactly or by conversion).
template<typename Class, typename M, typename... Args>
concept BindableMethodOf = std::is_member_function_pointer_v<M> && std::is_invocable_v<M, Class*, Args...>;

template<typename... Args>
class Callback {
    template<typename Class, typename M>
    static constexpr bool BindableMethod = BindableMethodOf<Class, M, Args...>;

    static_assert(sizeof...(Args) <= 4, "a Callback takes at most four arguments");

public:
    using Function = std::function<void(Args...)>;

    Callback() = default;
    // One target from any callable (lambda, function); not removable by value, only by the id
    // that Add returns, so prefer Add when you need to remove it.
    template<typename F>
        requires(std::is_invocable_v<F&, Args...> && !std::is_same_v<std::decay_t<F>, Callback>)
    Callback(F&& function)
    {
        Add(std::forward<F>(function));
    }

    // `Callback<>::Method(this, &UIHome::OnPlay)`: a callback of one bound member function.
    template<typename Class, typename M>
        requires BindableMethod<Class, M>
    static Callback Method(Class* object, M method)
    {
        Callback callback;
        callback.Add(object, method);
        return callback;
    }
    template<typename Class, typename M>
        requires BindableMethod<Class, M>
    static Callback Method(Ref<Class> object, M method)
    {
        Callback callback;
        callback.Add(object, method);
        return callback;
    }

    template<typename F>
        requires std::is_invocable_v<F&, Args...>
    CallbackId Add(F&& function)
    {
        return Append(CallbackId::NewToken(), Function(std::forward<F>(function)));
    }
    template<typename Class, typename M>
        requires BindableMethod<Class, M>
    CallbackId Add(Class* object, M method)
    {
        return Append(CallbackId::ForMethod(object, method),
                      [object, method](Args... args) { (object->*method)(std::forward<Args>(args)...); });
    }
    template<typename Class, typename M>
        requires BindableMethod<Class, M>
    CallbackId Add(Ref<Class> object, M method)
    {
        return Append(CallbackId::ForMethod(object.Get(), method), [object, method](Args... args) {
            if (Class* live = object.Get())
                (live->*method)(std::forward<Args>(args)...);
        });
    }

    // Removes the last target with this id; false when there is none.
    bool Remove(const CallbackId& id)
    {
        if (!mTargets)
            return false;
        const auto& targets = *mTargets;
        for (size_t i = targets.size(); i-- > 0;) {
            if (targets[i].id == id) {
                auto copy = std::make_shared<std::vector<Target>>(targets);
                copy->erase(copy->begin() + static_cast<std::ptrdiff_t>(i));
                mTargets = std::move(copy);
                return true;
            }
        }
        return false;
    }
    template<typename Class, typename M>
        requires BindableMethod<Class, M>
    bool Remove(const Class* object, M method)
    {
        return Remove(CallbackId::ForMethod(object, method));
    }
    // Removes every target bound to `owner`.
    void RemoveAll(const void* owner)
    {
        if (!mTargets)
            return;
        auto copy = std::make_shared<std::vector<Target>>(*mTargets);
        std::erase_if(*copy, [owner](const Target& t) { return t.id.owner == owner && t.id.token == 0; });
        mTargets = std::move(copy);
    }

    Callback& operator+=(const Callback& other)
    {
        if (!other.mTargets || other.mTargets->empty())
            return *this;
        auto copy = mTargets ? std::make_shared<std::vector<Target>>(*mTargets) : std::make_shared<std::vector<Target>>();
        copy->insert(copy->end(), other.mTargets->begin(), other.mTargets->end());
        mTargets = std::move(copy);
        return *this;
    }
    // Removes the last run of targets equal to `other`'s, in order; nothing when there is none.
    Callback& operator-=(const Callback& other)
    {
        if (!mTargets || !other.mTargets || other.mTargets->empty() || other.mTargets->size() > mTargets->size())
            return *this;
        const auto& mine = *mTargets;
        const auto& theirs = *other.mTargets;
        for (size_t start = mine.size() - theirs.size() + 1; start-- > 0;) {
            const bool match = std::equal(theirs.begin(), theirs.end(), mine.begin() + static_cast<std::ptrdiff_t>(start),
                                          [](const Target& a, const Target& b) { return a.id == b.id; });
            if (match) {
                auto copy = std::make_shared<std::vector<Target>>(mine);
                copy->erase(copy->begin() + static_cast<std::ptrdiff_t>(start),
                            copy->begin() + static_cast<std::ptrdiff_t>(start + theirs.size()));
                mTargets = std::move(copy);
                break;
            }
        }
        return *this;
    }
    friend Callback operator+(Callback a, const Callback& b) { return a += b; }
    friend Callback operator-(Callback a, const Callback& b) { return a -= b; }

    // Runs every target in order; nothing when there is none.
    void operator()(Args... args) const
    {
        // Holding the list keeps it alive even if a target destroys this callback's owner.
        const std::shared_ptr<const std::vector<Target>> targets = mTargets;
        if (!targets)
            return;
        for (const Target& target : *targets)
            target.function(args...);
    }
    void Invoke(Args... args) const { (*this)(std::forward<Args>(args)...); }

    explicit operator bool() const { return mTargets && !mTargets->empty(); }
    size_t Count() const { return mTargets ? mTargets->size() : 0; }
    void Clear() { mTargets.reset(); }

private:
    struct Target {
        CallbackId id;
        Function function;
    };

    CallbackId Append(CallbackId id, Function function)
    {
        auto copy = mTargets ? std::make_shared<std::vector<Target>>(*mTargets) : std::make_shared<std::vector<Target>>();
        copy->push_back({id, std::move(function)});
        mTargets = std::move(copy);
        return id;
    }

    // Shared between copies and never changed in place (copy on write), which gives value
    // semantics and lets a running invocation keep its own list.
    std::shared_ptr<const std::vector<Target>> mTargets;
};

} // namespace bb
