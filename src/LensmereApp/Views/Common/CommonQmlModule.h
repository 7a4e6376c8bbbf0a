#pragma once
// The QML module Lensmere.Common (the controllers' relay base, registered for every area's controllers) lives in a
// static library: call `lensmereRegisterCommonQmlModule()` once before the first engine loads it (which also keeps the
// linker from dropping it); it registers the modules it imports first, and is found under the kit's import path
// (qrc:/qt/qml).
void lensmereRegisterCommonQmlModule();
