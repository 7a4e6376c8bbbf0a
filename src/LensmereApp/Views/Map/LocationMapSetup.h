#pragma once
// Start-up of the embedded map, for the window's main. The web engine must be initialised before the
// application object exists, so main calls `prepareLocationMapBeforeApplication()` first thing; in a build
// without the web engine it does nothing and `locationMapAvailable()` is false (the GPS block shows its link
// only). `registerLocationMapQmlModule()` registers the Lensmere.Map module (kept from the static library's
// dead-code removal by this call); its files are under "qrc:/qt/qml".
// Threading: main thread, before and right after the application object is made.

// Turns the Chromium sandbox off only when the process runs as root (the sandbox refuses to start then, as on
// CI machines); an ordinary user keeps it.
void prepareLocationMapBeforeApplication();
bool locationMapAvailable();
// Built and prepared: the web engine was initialised before the application, so a map view may be made now.
// A process that never prepared it (the offscreen view tests) shows the GPS block's link only.
bool locationMapReady();
void registerLocationMapQmlModule();
