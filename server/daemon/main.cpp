// hubsrvd: the application server daemon.
//   hubsrvd [--config VeltraneS.ini] [--port N] [--listen ADDRESS] [--port-file FILE]
// Stops cleanly on SIGTERM or SIGINT: no new connections, each session ends after the call it
// is running, then the storages close.
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "AuthGate.h"
#include "DaemonLog.h"
#include "HubDaemon.h"
#include "ServerObjects.h"
#include "storage/Storage.h"

namespace {

int Usage() {
    std::cerr << "usage: hubsrvd [--config FILE] [--port N] [--listen ADDRESS] [--port-file FILE]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string config, portFile, listen;
    int port = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return Usage();
        if (a == "--config") config = argv[++i];
        else if (a == "--port") port = std::atoi(argv[++i]);
        else if (a == "--listen") listen = argv[++i];
        else if (a == "--port-file") portFile = argv[++i];
        else return Usage();
    }
    if (config.empty()) config = tv::ServerSettings::DefaultFile();
    // The server objects the daemon creates read the same settings file.
    ::setenv("TV_SERVER_INI", config.c_str(), 1);

    // Signals are taken by one waiting thread, so none interrupts a call in progress.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    tv::ServerSettings settings = tv::ServerSettings::Load(config);
    if (port >= 0) settings.network.port = port;
    if (!listen.empty()) settings.network.listenAddress = listen;
    tv::DaemonLog log(settings.network.logFile);
    try {
        log.Write("hubsrvd starting with " + config + "; database: " + settings.database.Describe());
        auto storage = tv::OpenStorage(settings.database);
        if (storage->Tables(tv::StorageScope::System).empty())
            throw tv::Exception("The database holds no installation (run tarvo-admin init first)");
        auto gate = std::make_unique<tv::AuthGate>(std::move(storage), std::chrono::seconds(settings.network.tokenLifetimeSeconds));
        tv::HubDaemon daemon(settings.network, std::move(gate), tv::ServerObjectsFor(settings.database), log);
        daemon.Start();
        if (!portFile.empty()) {
            const std::string tmp = portFile + ".tmp";
            std::ofstream(tmp) << daemon.Port() << "\n";
            std::rename(tmp.c_str(), portFile.c_str());
        }
        int sig = 0;
        sigwait(&stopSignals, &sig);
        log.Write(std::string("Stopping on ") + (sig == SIGTERM ? "SIGTERM" : "SIGINT"));
        daemon.Stop();
        daemon.Wait();
        log.Write("hubsrvd stopped");
        return 0;
    } catch (const std::exception& e) {
        log.Write(std::string("hubsrvd cannot run: ") + e.what());
        return 1;
    }
}
