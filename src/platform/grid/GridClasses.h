#pragma once
// Registers the grid package's classes so that resources can create them by name.

namespace tv {

// Idempotent; also registers the UI platform's classes.
void RegisterGridClasses();

}  // namespace tv
