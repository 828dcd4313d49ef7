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
#include "schema/Installation.h"
#include "storage/Storage.h"

namespace {

constexpr const char* kUsage = "usage: hubsrvd [--config FILE] [--port N] [--listen ADDRESS] [--port-file FILE]\n";

int Usage() {
    std::cerr << kUsage;
    return 2;
}

int Help() {
    std::cout << kUsage
              << "\nThe application server daemon: serves the server objects to remote clients.\n"
                 "  --config FILE     the settings (VeltraneS.ini; default $TV_SERVER_INI, else\n"
                 "                    ../etc/VeltraneS.ini beside the program)\n"
                 "  --port N          the port instead of [DBPasswordCtrl] ServerPort (0: any free one)\n"
                 "  --listen ADDRESS  the address instead of [Network] ListenAddress (default 127.0.0.1)\n"
                 "  --port-file FILE  write the port there once listening\n"
                 "  --help            this text\n"
                 "Stops cleanly on SIGTERM or SIGINT.\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string config, portFile, listen;
    int port = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") return Help();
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
        try {
            // An installation made by an older release gains what this one reads (also takes
            // the private tables from the client roles); on its own connection, as it opens
            // every company database in turn.
            for (const std::string& line : tv::Installation(*tv::OpenStorage(settings.database)).Upgrade())
                log.Write("Upgrade: " + line);
        } catch (const std::exception& e) {
            log.Write(std::string("Cannot upgrade the installation: ") + e.what());
        }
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
