/*
 * Takes a non-blocking exclusive flock on the folder in the constructor and keeps the descriptor
 * open until destruction, leaving the outcome in a state and a message.
 */
#include "engine/platform/DataFolderLock.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace bb {

DataFolderLock::DataFolderLock(const std::string& folder)
{
    mFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mFd < 0) {
        mMessage = fmt::format("cannot open the data folder {} to lock it: {}", folder, std::strerror(errno));
        return;
    }
    int rc;
    // LOCK_NB makes a taken lock fail at once instead of waiting, so this loop repeats interrupted
    // calls only.
    while ((rc = ::flock(mFd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc == 0) {
        mState = State::Held;
        return;
    }
    // Saved before close, which may change errno.
    const int error = errno;
    ::close(mFd);
    mFd = -1;
    if (error == EWOULDBLOCK) {
        mState = State::InUse;
        mMessage = fmt::format("another copy of the game is using the data folder {}", folder);
    } else {
        mMessage = fmt::format("cannot lock the data folder {}: {}", folder, std::strerror(error));
    }
}

DataFolderLock::~DataFolderLock()
{
    if (mFd >= 0)
        ::close(mFd); // closing the only descriptor drops the lock
}

} // namespace bb
