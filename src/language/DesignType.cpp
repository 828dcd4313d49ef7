/*
 * Value names for TDesignType, listed in enum order.
 */
#include "language/DesignType.h"

namespace tv {

const TEnumInfo& DesignTypeInfo() {
    static const TEnumInfo info{{"dtClient", "dtServer"}};
    return info;
}

}  // namespace tv
