// The automation entry of libExcelApp.so: CreateOleObject("Excel.Application") reaches it
// through the registration file.

#include "ExcelApp.h"
#include "platform/automation/Automation.h"
#include "platform/text/Strings.h"

TV_AUTOMATION_ENTRY(className) {
    if (className && tv::SameText(className, tv::TExcelApplication::kClassName)) return new tv::TExcelApplication;
    return nullptr;
}
