// devserver: the studio's servers on 127.0.0.1 for development and tests (see DevServer.h and
// README.md). The first line on standard output is "devserver listening on http://127.0.0.1:PORT".

#include "DevServer.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <thread>

// The main thread only sets up and then waits for a signal, while a second thread serves. Returns
// 1 when the server cannot start and 0 after a stop by signal.
int main(int argc, char** argv)
{
    bb::devserver::DevServerOptions options;
    CLI::App app{"Serves online parameters, the check answer and promotion files on 127.0.0.1"};
    app.add_option("--port", options.port, "Port to listen on; 0 (default) picks a free one")->check(CLI::Range(0, 65535));
    app.add_option("--params", options.paramsFile, "JSON file of online parameters, served at /params");
    app.add_option("--check-answer", options.checkAnswer, "Answer text of /check (default 0)");
    app.add_option("--root", options.root, "Folder with conf/normal.conf, icon/ and pic/ for /remote_config/");
    app.add_option("--log", options.logFile, "Request log: one JSON line per request, appended");
    app.add_option("--faults", options.faultsFile, "JSON fault table, re-read whenever the file changes");
    app.add_option("--fault", options.faults, "PATH=MODE[:ARG][,KEY:VALUE...], repeatable (see README.md)");
    // Returns from main by itself on --help or a bad option, before anything is bound.
    CLI11_PARSE(app, argc, argv);

    // Signals are taken by sigwait below; every worker thread inherits the blocked set.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // Must come before any thread starts: a thread with these signals unblocked could take one,
    // and its default action would end the process without Stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then fails with an error instead of killing
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    bb::devserver::DevServer server;
    std::string error;
    if (!server.Start(options, error)) {
        std::cerr << "devserver: " << error << "\n";
        return 1;
    }
    std::printf("devserver listening on %s\n", server.Base().c_str());
    // Standard output is buffered when it is a pipe, so a script waiting for this line would
    // otherwise not see it.
    std::fflush(stdout);

    std::thread serving([&server] { server.Run(); });
    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::cerr << "devserver: stopping (signal " << signal << ")\n";
    // Run blocks until Stop, so joining first would wait for ever.
    server.Stop();
    serving.join();
    return 0;
}
