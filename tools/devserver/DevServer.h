#pragma once

#include "FaultTable.h"
#include "RequestLog.h"

#include <httplib.h>

#include <atomic>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bb::devserver {

struct DevServerOptions {
    int port = 0;             // 0: any free port
    std::string paramsFile;   // JSON object of online parameters; "" serves none
    std::string checkAnswer = "0";
    std::string root;         // folder with conf/normal.conf, icon/ and pic/; "" serves none
    std::string logFile;      // request log (JSON lines); "" keeps it in memory only
    std::string faultsFile;   // fault table, re-read whenever it changes; "" for none
    std::vector<std::string> faults; // "PATH=SPEC" entries from the command line
};

// A stand-in for the studio's servers on 127.0.0.1, for development and tests.
//
//   GET /params                          the online parameters (the params file, or what was PUT)
//   GET /check?req=...&t=...             the check answer ("0" unless configured)
//   GET /remote_config/conf/normal.conf  the promotion catalogue from the root folder
//   GET /remote_config/icon/NAME         a promotion icon from root/icon
//   GET /remote_config/pic/NAME          a promotion picture from root/pic
//   GET /                                an index of these addresses
// "{{base}}" in the parameters and the catalogue stands for this server's own address.
//
// Control (never logged, never faulted):
//   GET|PUT|POST|DELETE /__faults   read, replace (JSON body) or clear the fault table
//   PUT|POST /__check               the body becomes the check answer
//   PUT|POST|DELETE /__params       the body replaces the served parameters / back to the file
//   GET|DELETE /__requests          the request log so far as a JSON array / forget it
//
// Files are served only from inside the root folder: a name is one plain path segment (no "..",
// no "/", no leading "."), and a name or folder that is a link leading outside is refused.
// Every answered request is logged (time, method, path, query, status, body bytes, fault).
class DevServer : public httplib::Server {
public:
    DevServer();
    ~DevServer() override;

    // Binds 127.0.0.1 and loads the settings; false with `error` on any problem.
    bool Start(const DevServerOptions& options, std::string& error);
    // Serves until Stop (blocking).
    void Run();
    void Stop();

    int Port() const { return mPort; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(mPort); }

    // The regular file at `folder`/`parts...` when it lies inside `root` once every link is
    // followed; nothing otherwise, with `status` 404 (missing) or 403 (refused).
    static std::optional<std::string> ResolveInside(const std::string& root, const std::vector<std::string>& parts,
                                                    int& status);
    // A single plain file name: not empty, not "." or "..", no "/", "\\", NUL, no leading ".".
    static bool IsPlainName(std::string_view name);

private:
    struct Answer {
        int status = 200;
        std::string type = "text/plain";
        std::string body;
    };

    bool process_and_close_socket(socket_t sock) override;
    // Faults that need the connection itself; true when it handled (and closed) the socket.
    bool HandleRawFault(socket_t sock, const std::string& method, const std::string& target);

    void HandleGet(const httplib::Request& req, httplib::Response& res);
    void AnswerGet(const httplib::Request& req, httplib::Response& res);
    void HandleControl(const httplib::Request& req, httplib::Response& res);
    Answer Resolve(const std::string& path) const;
    std::string ReadParams() const;
    std::string WithBase(std::string text) const;
    void ReloadFaultFileIfChanged();
    // Sleeps `ms` unless the server stops first; false when it stopped.
    bool Wait(int ms) const;

    DevServerOptions mOptions;
    int mPort = 0;
    std::atomic<bool> mStopping{false};
    FaultTable mFaults;
    RequestLog mLog;

    mutable std::mutex mMutex; // guards the fields below
    std::string mCheckAnswer;
    std::optional<std::string> mParamsOverride;
    struct timespec mFaultsStamp {};
    off_t mFaultsSize = -1;
};

} // namespace bb::devserver
