#pragma once

namespace tv {

// Has the broker show its coded messages through the message dialogs, with the host object,
// owning form and conversion mode of the broker's form.
void InstallCodedMessages();

// Has the code table converter report a missing table file in a plain message box.
void InstallCodeTableMessages();

}  // namespace tv
