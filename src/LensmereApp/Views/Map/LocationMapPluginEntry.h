#pragma once
// What the program and the map plugin agree on: the entry point's name and the version it answers. A plugin of
// another version (its entry missing or answering otherwise) is not used, and the GPS block shows its link only.

inline constexpr const char* kLocationMapPluginEntry = "lensmere_location_map_v1";
inline constexpr int kLocationMapPluginVersion = 1;

// Registers the web view's QML module and returns kLocationMapPluginVersion. GUI thread, after the library is open.
using LocationMapPluginEntry = int (*)();
