/*
 * Creates a TAnnexService when asked for its class name, compared case-insensitively, and answers
 * null for any other name.
 */
#include "AnnexSvc.h"
#include "platform/automation/Automation.h"
#include "platform/text/Strings.h"

TV_AUTOMATION_ENTRY(className) {
    if (className && tv::SameText(className, tv::TAnnexService::kClassName)) return new tv::TAnnexService;
    return nullptr;
}
