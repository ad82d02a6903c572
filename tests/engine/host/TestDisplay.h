#pragma once

// A display for window tests: $DISPLAY when it answers, else a private Xvfb started for the test
// process; and the few X calls the tests need to drive the pointer like a player's mouse.

#include "engine/core/Log.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace bb::test {

// The few Xlib and XTest calls the window tests need, loaded at run time so that the tests build
// without the X development headers. XTest injects pointer events into the X server itself: from
// there they take the same path as a player's mouse (X server, SDL, WindowHost, Input, the event
// system, the widget).
struct XLib {
    using OpenFn = void* (*)(const char*);
    using CloseFn = int (*)(void*);
    using SyncFn = int (*)(void*, int);
    using MotionFn = int (*)(void*, int, int, int, unsigned long);
    using ButtonFn = int (*)(void*, unsigned int, int, unsigned long);

    void* x11 = nullptr;
    void* xtst = nullptr;
    OpenFn open = nullptr;
    CloseFn close = nullptr;
    SyncFn sync = nullptr;
    MotionFn motion = nullptr;
    ButtonFn button = nullptr;

    static XLib& Get()
    {
        static XLib lib = [] {
            XLib l;
            l.x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
            if (l.x11) {
                l.open = reinterpret_cast<OpenFn>(::dlsym(l.x11, "XOpenDisplay"));
                l.close = reinterpret_cast<CloseFn>(::dlsym(l.x11, "XCloseDisplay"));
                l.sync = reinterpret_cast<SyncFn>(::dlsym(l.x11, "XSync"));
            }
            l.xtst = ::dlopen("libXtst.so.6", RTLD_NOW);
            if (l.xtst) {
                l.motion = reinterpret_cast<MotionFn>(::dlsym(l.xtst, "XTestFakeMotionEvent"));
                l.button = reinterpret_cast<ButtonFn>(::dlsym(l.xtst, "XTestFakeButtonEvent"));
            }
            return l;
        }();
        return lib;
    }
    bool CanConnect() const { return open && close; }
    bool CanInject() const { return CanConnect() && sync && motion && button; }
    bool Answers(const std::string& display) const
    {
        if (!CanConnect() || display.empty())
            return false;
        void* d = open(display.c_str());
        if (d)
            close(d);
        return d != nullptr;
    }
};

// An Xvfb server of its own, on a free display number, stopped when this goes. Name() is empty,
// with the reason, when none could be started.
class XvfbServer {
public:
    // `screen` is the screen's WIDTHxHEIGHTxDEPTH.
    explicit XvfbServer(const std::string& screen = "1024x1400x24")
    {
        int fds[2];
        if (::pipe(fds) != 0) {
            mReason = "no pipe for Xvfb";
            return;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            // Its notes about display numbers taken by other servers are not the test's output.
            if (const int quiet = ::open("/dev/null", O_WRONLY); quiet >= 0)
                ::dup2(quiet, 2);
            const std::string fd = std::to_string(fds[1]);
            // -displayfd picks a free display number and writes it back when the server is ready.
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            mReason = "cannot start Xvfb";
            return;
        }
        mServer = pid;
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 15000) > 0) {
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        ::close(fds[0]);
        if (number.empty()) {
            mReason = "Xvfb did not start (install xvfb) and $DISPLAY is unset or does not answer";
            return;
        }
        if (!XLib::Get().Answers(":" + number)) {
            mReason = "Xvfb started on :" + number + " but does not answer";
            return;
        }
        mName = ":" + number;
    }
    ~XvfbServer()
    {
        if (mServer > 0) {
            ::kill(mServer, SIGTERM);
            ::waitpid(mServer, nullptr, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& Name() const { return mName; }
    const std::string& Reason() const { return mReason; }

private:
    std::string mName;
    std::string mReason;
    pid_t mServer = -1;
};

// The display for this test process: a private Xvfb started here and stopped at exit, else
// $DISPLAY when it answers. Empty, with the reason, when neither can be had.
class TestDisplay {
public:
    static TestDisplay& Get()
    {
        static TestDisplay display;
        return display;
    }
    const std::string& Name() const { return mName; }
    const std::string& Reason() const { return mReason; }
    // True for the Xvfb started here, whose pointer the tests may drive.
    bool IsPrivate() const { return mPrivate; }

private:
    TestDisplay()
    {
        // Window tests draw with SDL's software renderer and present without GL: Mesa's driver,
        // unloaded when video shuts down, leaves leak reports behind that the sanitizer cannot
        // even name. The child processes inherit both settings.
        ::setenv("SDL_RENDER_DRIVER", "software", 0);
        ::setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
        const XLib& x = XLib::Get();
        if (!x.CanConnect()) {
            mReason = "libX11 cannot be loaded";
            return;
        }
        // A private server first, so that tests never open windows on (or move the pointer of)
        // a developer's desktop; that desktop only when no Xvfb can be started.
        const char* env = std::getenv("DISPLAY");
        const std::string desktop = env ? env : "";
        mServer = std::make_unique<XvfbServer>();
        mName = mServer->Name();
        mReason = mServer->Reason();
        if (!mName.empty()) {
            mPrivate = true;
            ::setenv("DISPLAY", mName.c_str(), 1);
        } else if (x.Answers(desktop)) {
            mName = desktop;
            mReason.clear();
        }
    }

    std::unique_ptr<XvfbServer> mServer;
    std::string mName;
    std::string mReason;
    bool mPrivate = false;
};

#define BB_NEED_DISPLAY()                                                                          \
    do {                                                                                           \
        if (::bb::test::TestDisplay::Get().Name().empty()) {                                       \
            ::bb::Log::Info("Window test: skipped, {}", ::bb::test::TestDisplay::Get().Reason());  \
            GTEST_SKIP() << "window test skipped: " << ::bb::test::TestDisplay::Get().Reason();    \
        }                                                                                          \
    } while (false)

} // namespace bb::test
