#pragma once
// The QML module KestKit.Design lives in a static library: its types are registered by calling
// `kestRegisterDesignQmlModule()` once before the first engine loads (which also keeps the
// linker from dropping the registration), and its files are found under `kestQmlImportPath()`.
#include <QString>

void kestRegisterDesignQmlModule();
// The resource folder that holds the kit's QML modules, for QQmlEngine::addImportPath.
QString kestQmlImportPath();
