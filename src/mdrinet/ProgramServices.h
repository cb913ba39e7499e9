#pragma once
// Puts the program's own pieces behind the hooks of the lower layers (the
// credential cipher, the two-digit-year window, the database layer's
// messages, settings, translations and caption references, the desktop
// helpers' program end). Start-up calls it once, after deciding whether
// this copy is the service.
// Set when something asked the program to end; the start checks it before
// the event loop runs.
extern bool gProgramEndRequested;

namespace programservices {

void InstallProgramServices();

} // namespace programservices
