#pragma once

#include "common/SingletonRegistry.h"

#include <cassert>
#include <memory>
#include <mutex>

namespace bb {

// Base of the managers that are single instances but not scene components (the record holders
// and the save storage): the first Instance() creates the object, later calls return the same
// one, and after SingletonRegistry::Shutdown() it answers nullptr. Creation runs under a lock
// per class; the instance itself is used from the main thread only.
//
//     class DataUser : public ProcessSingleton<DataUser> { friend ProcessSingleton; DataUser(); ... };
template<typename T>
class ProcessSingleton {
public:
    static T* Instance()
    {
        if (SingletonRegistry::IsShutDown())
            return nullptr;
        if (T* existing = Slot().get())
            return existing;
        static std::mutex creation;
        std::lock_guard lock(creation);
        if (!Slot()) {
            assert(!Creating() && "a single instance asked for itself while being created");
            Creating() = true;
            std::unique_ptr<T> made(new T());
            Creating() = false;
            Slot() = std::move(made);
            SingletonRegistry::Register([] { Slot().reset(); });
        }
        return Slot().get();
    }

    // True while an instance exists; never creates one.
    static bool Exists() { return Slot() != nullptr; }

    ProcessSingleton(const ProcessSingleton&) = delete;
    ProcessSingleton& operator=(const ProcessSingleton&) = delete;

protected:
    ProcessSingleton() = default;
    ~ProcessSingleton() = default;

private:
    static std::unique_ptr<T>& Slot()
    {
        static std::unique_ptr<T> slot;
        return slot;
    }
    static bool& Creating()
    {
        static bool creating = false;
        return creating;
    }
};

} // namespace bb
