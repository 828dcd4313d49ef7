#pragma once
// The host's meter history program "EQTR12": the chart window of one equipment's readings,
// started like any program through the host's "ExecWork", from the program list (the window
// asks for the equipment) or from a running-volume document's line.
//
//   TMeterHistoryContext context{user, company, database, services.Counter(), window};
//   int rc = RunMeterHistoryProgram("EQTR12", context, parameter, modes);   // ExecWork's 2nd and 3rd
//
// The request is [equipment, first date, last date] ("YYYYMMDD"): the third element of the mode
// array when its first is 6 (how a document window asks), else the parameter itself. Missing
// dates show the year up to today. Answers 0 once the window is closed, -1 for another program
// code.

#include <string>

#include "platform/variant/Variant.h"

class QWidget;

namespace tv {

struct TMeterHistoryContext {
    std::string user;
    std::string company;
    std::string database;
    Variant counter;             // the counter service ("GETCOUNTER"), in-process or remote
    QWidget* parent = nullptr;   // the window the chart centres on
};

int RunMeterHistoryProgram(const std::string& code, const TMeterHistoryContext& context, const Variant& parameter,
                           const Variant& modes);

}  // namespace tv
