#pragma once
// The QML module Lensmere.Inspector (the inspector's tabs, their controllers and the histogram) lives in a static
// library: call `lensmereRegisterInspectorQmlModule()` once before the first engine loads it (which also keeps the
// linker from dropping it); it registers the modules it imports first, and is found under the kit's import path
// (qrc:/qt/qml).
void lensmereRegisterInspectorQmlModule();
