#pragma once

// A real HTTP server on 127.0.0.1 for the online-parameter tests: one path whose answer (status,
// body, delay, or held until released) the test sets, and a count of the requests it got.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace bb::test {

class ParamServer {
public:
    ParamServer()
    {
        mServer.set_keep_alive_max_count(1);
        mServer.Get("/params", [this](const httplib::Request&, httplib::Response& res) {
            ++mRequests;
            std::string body;
            int status = 200;
            std::chrono::milliseconds delay{};
            {
                std::lock_guard lock(mMutex);
                body = mBody;
                status = mStatus;
                delay = mDelay;
            }
            const auto until = std::chrono::steady_clock::now() + delay;
            while (std::chrono::steady_clock::now() < until && !mStopping)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            while (mHeld && !mStopping)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            res.status = status;
            res.set_content(body, "application/json");
        });
        mPort = mServer.bind_to_any_port("127.0.0.1");
        mThread = std::thread([this] { mServer.listen_after_bind(); });
        for (int i = 0; i < 500 && !mServer.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~ParamServer()
    {
        mStopping = true;
        mServer.stop();
        mThread.join();
    }

    void Answer(std::string body, int status = 200, std::chrono::milliseconds delay = {})
    {
        std::lock_guard lock(mMutex);
        mBody = std::move(body);
        mStatus = status;
        mDelay = delay;
    }
    // While held, a request waits for Release (or the server's end).
    void Hold() { mHeld = true; }
    void Release() { mHeld = false; }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/params"; }
    int Requests() const { return mRequests; }

private:
    httplib::Server mServer;
    int mPort = 0;
    std::thread mThread;
    std::mutex mMutex;
    std::string mBody = "{}";
    int mStatus = 200;
    std::chrono::milliseconds mDelay{};
    std::atomic<bool> mHeld{false};
    std::atomic<bool> mStopping{false};
    std::atomic<int> mRequests{0};
};

} // namespace bb::test
