#pragma once
// The QML module Lensmere.Stage (the stage and its painted items) lives in a static library: call
// `lensmereRegisterStageQmlModule()` once before the first engine loads it (which also keeps the linker from dropping
// it); it registers the modules it imports first, and is found under the kit's import path (qrc:/qt/qml).
void lensmereRegisterStageQmlModule();
