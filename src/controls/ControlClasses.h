#pragma once
// Registers the suite's controls (and the data-aware layer under them) for resources, and the
// classes that take only the key-field colour.

namespace tv {

// Idempotent.
void RegisterControlClasses();

}  // namespace tv
