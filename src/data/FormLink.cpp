/*
 * Supplies the one shared neutral form for modules whose owner is not a document form.
 */
#include "data/FormLink.h"

namespace tv {

IFormLink& NeutralFormLink() {
    static TNeutralFormLink link;
    return link;
}

}  // namespace tv
