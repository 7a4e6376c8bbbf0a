#pragma once
// The window program's QML module Lensmere.App (its C++ items and the views of Views/) lives in a static library:
// `lensmereRegisterAppQmlModule()` registers it once before the first engine loads (which also keeps the linker
// from dropping it); it is found under the kit's import path (qrc:/qt/qml).
void lensmereRegisterAppQmlModule();
