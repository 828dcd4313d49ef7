#pragma once
// Whether a component reads the client or the server side's settings.

#include "platform/component/ClassInfo.h"

namespace tv {

enum TDesignType { dtClient, dtServer };

// The value names as resources write them.
const TEnumInfo& DesignTypeInfo();

}  // namespace tv
