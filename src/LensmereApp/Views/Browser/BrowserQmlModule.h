#pragma once
// The QML module Lensmere.Browser (FilmstripBar, GridGallery and the BrowserBridge they bind to) lives in a
// static library: call `lensmereRegisterBrowserQmlModule()` once before the first engine loads it, with the
// import path of `kestQmlImportPath()`, and install the thumbnail provider on that engine
// (`installThumbnailProvider`, ThumbnailImageProvider.h).
void lensmereRegisterBrowserQmlModule();
