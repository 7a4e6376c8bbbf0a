#pragma once
// The QML module Lensmere.Shell (the window and its workspace, which places every other area) lives in a static
// library: call `lensmereRegisterShellQmlModule()` once before the first engine loads it (which also keeps the linker
// from dropping it); it registers the modules it imports first, and is found under the kit's import path (qrc:/qt/qml).
void lensmereRegisterShellQmlModule();
