#pragma once

#include <string>

namespace bb {

// Holds the data folder for one running copy of the game. Each copy keeps its records in
// memory and writes them back whole, so a second copy on the same folder would overwrite what
// the first one saves (its best score, its coins); the launcher takes this lock before anything
// reads a record and refuses to play when another copy holds it.
//
// The lock is an exclusive flock on the folder itself: nothing is created in the folder (a
// read-only folder can be locked too), the descriptor is not inherited by programs the game
// starts, and the system drops the lock when the process ends, however it ends (kill -9
// included), so a crashed copy never leaves the folder locked. Held until destroyed.
class DataFolderLock {
public:
    enum class State {
        Held,       // this copy owns the folder
        InUse,      // another process holds it
        Unavailable // the folder could not be locked at all (see Message); the game plays on
    };

    explicit DataFolderLock(const std::string& folder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    State GetState() const { return mState; }
    bool IsHeld() const { return mState == State::Held; }
    bool IsInUse() const { return mState == State::InUse; }
    // Why the lock is not held, "" when it is.
    const std::string& Message() const { return mMessage; }

private:
    int mFd = -1;
    State mState = State::Unavailable;
    std::string mMessage;
};

} // namespace bb
