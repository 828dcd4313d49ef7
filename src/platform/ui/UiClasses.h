#pragma once
// Registers the component model's classes so that resources can create them by name.

namespace tv {

// Idempotent; forms and data modules call it before reading a resource.
void RegisterUiClasses();

}  // namespace tv
