#pragma once
// The host's report programs, started like any program through the host's "ExecWork". One is
// served: "EQTR11", the printed running-volume document.
//
//   TReportContext context{user, company, database, services.Counter(), window};
//   int rc = RunReportProgram("EQTR11", context, parameter, modes);   // ExecWork's 2nd and 3rd
//
// The print request is the programs' [preview flag, [document keys]] (TK001, TK002): the third
// element of the mode array when its first is 6 (how a document window asks for a print), else
// the parameter itself. Without preview the document goes straight to its output: the context's
// PDF file, else $TV_REPORT_PDF, else the default printer, else a PDF file in the user's
// documents folder. With preview a window shows the pages and prints them on Ctrl+P.
// Each print (not a preview alone) adds one to the document's print count (TK006).
//
// Mode 11 draws the pages as pictures instead, for the e-sign hand-off: the mode array's third
// element is (keys, 1 JPG / else PNG, folder + base name, dots per inch, print format); the
// folder must be a scratch folder (see PictureFolderAllowed), and nothing is counted.
//
// Answers 0 when done (also when the preview is closed without printing), else the host's
// program-start failures: -1 an unknown report program, -6 a request that names no document
// (or one that does not exist), -7 the server or the output failed (a message says why).

#include <string>

#include "platform/variant/Variant.h"

class QWidget;

namespace tv {

struct TReportContext {
    std::string user;
    std::string company;
    std::string database;
    Variant counter;             // the counter service ("GETCOUNTER"), in-process or remote
    QWidget* parent = nullptr;   // the window the preview and messages belong to
    std::string outputPath;      // a PDF file to write instead of printing ("" : see above)
    int dataCodePage = 936;      // of the texts the counter answers
    int uiCodePage = 936;        // 437 English, 950 traditional, else simplified captions
};

int RunReportProgram(const std::string& code, const TReportContext& context, const Variant& parameter,
                     const Variant& modes);

}  // namespace tv
