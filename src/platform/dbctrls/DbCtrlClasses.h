#pragma once
// Registers the data-aware controls so that resources can create them by name.

namespace tv {

// Idempotent; also registers the UI platform's classes.
void RegisterDbCtrlClasses();

}  // namespace tv
