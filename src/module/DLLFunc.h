#pragma once
// The module's two class registrations and its own file name.

#include <string>

#include "platform/component/ClassInfo.h"

namespace tv {

class TDLLBaseController;

using TControllerClass = TDLLBaseController* (*)();

// The controller class GetController instantiates; set when the controller unit starts.
extern TControllerClass DLLControllerClass;
// The root document form class Initialize instantiates; set by the library's start-up.
extern const TClassInfo* frmRadicalClass;

// The full path of this library file.
std::string ModuleFileName();

}  // namespace tv
