#pragma once
// TDataExport: the spreadsheet exports of the data modules, shared by TdmSingle (one data set)
// and TdmDouble (header keys with every body line). One export writes through one of three
// writers: the spreadsheet application (the module's OLEExcel1), our .xls file writer, or, for
// body and grid exports beyond the 65,535 rows of an .xls sheet and only when the user takes
// the offer, an .xlsx file with the same cell rules.
//
//   TDataExport(*this).Query(dataSet, controlDataSet, TDataExport::kTyped, numbersAsNumbers);
//
// Whatever happens, the data sets get their positions and controls back and the progress
// window closes; a cell that cannot be written becomes "Error!" and the export goes on; an
// unexpected error makes the result false, and the file is still saved and offered.

#include <string>

namespace tv {

class TDataSet;
class TdmSingle;
class TOLEExcel;

class TDataExport {
public:
    // Rows of at most this many data rows fit an .xls sheet beside the title row.
    static constexpr int kMaxDataRows = 65535;

    // How cells are written: the typed rules (numbers as numbers with formats), every cell as
    // its display text, or the file writer's rules (plain number cells, texts).
    enum TCells { kTyped, kAsText, kFile };

    explicit TDataExport(TdmSingle& module);

    // The visible fields of dataSet through the spreadsheet application.
    bool Query(TDataSet* dataSet, TDataSet* controlDataSet, TCells cells, bool numbersAsNumbers);
    // The visible fields of dataSet into an .xls file.
    bool Grid(TDataSet* dataSet, TDataSet* controlDataSet);
    // Header key fields and visible body fields, one row per body line, through the
    // application (toFile false) or into an .xls file.
    bool Body(TDataSet* header, TDataSet* body, TDataSet* controlDataSet, bool numbersAsNumbers, bool toFile,
              const std::string& keyFields);

private:
    TdmSingle& dm_;
};

}  // namespace tv
