#pragma once
// The QML module Lensmere.Sheets (the work sheets and their controllers; the duplicates sheet draws with the stage's
// image item) lives in a static library: call `lensmereRegisterSheetsQmlModule()` once before the first engine loads it
// (which also keeps the linker from dropping it); it registers the modules it imports first, and is found under the
// kit's import path (qrc:/qt/qml).
void lensmereRegisterSheetsQmlModule();
