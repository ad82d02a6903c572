/*
 * Keeps a table from message name to an ordered list of handlers and calls them when that name is
 * broadcast. The header's templates wrap each handler so that it takes an untyped pointer, and
 * pass it on with an id and its argument type. Add stores these, and Dispatch compares types
 * before it hands the pointer over. Remove, RemoveAllOf and Clear mark a listener as removed
 * besides taking it out, because a running Dispatch works on its own copy of the list.
 */
#include "common/MessageBus.h"

#include "engine/core/Log.h"

#include <map>
#include <vector>

namespace bb {

namespace {

struct Listener {
    CallbackId id;
    std::function<void(const void*)> handler;
    bool removed = false;
};

struct Channel {
    std::type_index argument = std::type_index(typeid(void));
    // Shared with running broadcasts, which walk the list as it was when they started and skip
    // listeners marked removed since.
    std::vector<std::shared_ptr<Listener>> listeners;
};

std::map<std::string, Channel, std::less<>>& Channels()
{
    static std::map<std::string, Channel, std::less<>> channels;
    return channels;
}

} // namespace

CallbackId MessageBus::Add(std::string_view name, CallbackId id, std::type_index argument, Handler handler)
{
    auto& channels = Channels();
    auto it = channels.find(name);
    if (it == channels.end())
        it = channels.emplace(std::string(name), Channel{argument, {}}).first;
    Channel& channel = it->second;
    // A channel stays in the table after its last listener goes, so an empty one adopts the type
    // of the next listener.
    if (channel.listeners.empty())
        channel.argument = argument;
    else if (channel.argument != argument) {
        Log::Error("MessageBus listener for \"{}\" refused: its argument type differs from the other listeners'", name);
        return {};
    }
    channel.listeners.push_back(std::make_shared<Listener>(Listener{id, std::move(handler)}));
    return id;
}

bool MessageBus::Remove(std::string_view name, const CallbackId& id)
{
    auto& channels = Channels();
    const auto it = channels.find(name);
    if (it == channels.end())
        return false;
    auto& listeners = it->second.listeners;
    // Searches from the back so that the newest of several equal registrations goes first; testing
    // before the decrement ends the loop at index 0 without wrapping the unsigned counter.
    for (size_t i = listeners.size(); i-- > 0;) {
        if (listeners[i]->id == id) {
            listeners[i]->removed = true;
            listeners.erase(listeners.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

void MessageBus::RemoveAllOf(const void* owner)
{
    for (auto& [name, channel] : Channels()) {
        std::erase_if(channel.listeners, [owner](const std::shared_ptr<Listener>& listener) {
            // Both parts must match: a listener whose id has a nonzero token stays, even if its
            // owner pointer is equal.
            const bool match = listener->id.owner == owner && listener->id.token == 0;
            if (match)
                listener->removed = true;
            return match;
        });
    }
}

void MessageBus::Dispatch(std::string_view name, std::type_index argument, const void* arg)
{
    auto& channels = Channels();
    const auto it = channels.find(name);
    if (it == channels.end() || it->second.listeners.empty())
        return;
    // The wrapped handlers cast the pointer back to their own type unchecked, so a mismatch has to
    // stop here.
    if (it->second.argument != argument) {
        Log::Warn("MessageBus \"{}\" broadcast with an argument its listeners do not take; dropped", name);
        return;
    }
    // The copied pointers keep a handler alive while it removes itself, and handlers may change
    // the table freely because the iterator is not used again.
    const std::vector<std::shared_ptr<Listener>> snapshot = it->second.listeners;
    for (const auto& listener : snapshot) {
        if (!listener->removed)
            listener->handler(arg);
    }
}

size_t MessageBus::ListenerCount(std::string_view name)
{
    const auto& channels = Channels();
    const auto it = channels.find(name);
    return it == channels.end() ? 0 : it->second.listeners.size();
}

void MessageBus::Clear()
{
    for (auto& [name, channel] : Channels())
        for (auto& listener : channel.listeners)
            listener->removed = true;
    Channels().clear();
}

} // namespace bb
