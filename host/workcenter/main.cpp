// workcenter: the host shell. Logs the user in to the application server and starts the
// programs the user may run from their modules.
//   workcenter [--help]
// Settings: the client settings (VeltraneC.ini in the registry's ClientPath) name the server;
// 127.0.0.1 is the embedded installation of this computer.
#include <QApplication>
#include <cstring>
#include <iostream>

#include "WorkCenterApp.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::cout << "usage: workcenter\n\n"
                         "The work center: log in, then open the programs you may run.\n"
                         "The server comes from VeltraneC.ini ([Server Information] ComputerName, ServerPort)\n"
                         "in the client folder the registry's ClientPath names (TV_REGISTRY); 127.0.0.1 is\n"
                         "the embedded database in TV_DATA_DIR.\n";
            return 0;
        }
    }
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    tv::Application().SetTitle("workcenter");
    tv::TWorkCenterApp shell;
    return shell.Run();
}
