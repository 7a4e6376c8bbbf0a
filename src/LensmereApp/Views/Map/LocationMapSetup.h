#pragma once
// Start-up of the embedded map. The program does not link the web engine: the web view is a plugin
// (liblensmere-map.so in <program>/../lib/lensmere, or wherever the install's library folder is from its bin folder)
// opened the first time a map shows, so a session that never shows one never maps the web engine.
//
// What the web engine needs before the application object exists, main does without it:
// `prepareLocationMapBeforeApplication()` shares OpenGL contexts between threads and puts Qt Quick on OpenGL (what
// the engine's own initialisation does, which cannot be called late), and turns the Chromium sandbox off only when
// the process runs as root (the sandbox refuses to start then, as on CI machines); an ordinary user keeps it. In a
// build without the web engine it does nothing and `locationMapAvailable()` is false (the GPS block shows its link
// only).
// Threading: main thread, before and after the application object is made.
#include "KestKit/Utilities/KestParallel.h"

#include <QLibrary>
#include <QObject>
#include <QString>

#include <memory>

void prepareLocationMapBeforeApplication();
bool locationMapAvailable();
// Built, prepared before the application, and the plugin is there: a map view may be asked for. A process that
// never prepared the web engine (the offscreen view tests) and a program whose plugin is missing show the GPS
// block's link only.
bool locationMapReady();
// Registers the program's half of the map, the QML module Lensmere.Map (kept from the static library's dead-code
// removal by this call); its files are under "qrc:/qt/qml".
void registerLocationMapQmlModule();

// The web view's plugin: found at construction, opened on a worker the first time `open` is called, its entry
// point run on the GUI thread once the library is in. A missing file, a library that will not open and an entry of
// another version end in `failed` (said once on the log), never in a crash. Lives on the GUI thread.
class LocationMapPlugin : public QObject {
    Q_OBJECT
public:
    enum class State { missing, closed, opening, ready, failed };

    explicit LocationMapPlugin(const QString& path, QObject* parent = nullptr);
    ~LocationMapPlugin() override;

    // The program's plugin, <program dir>/<the library folder>/liblensmere-map.so; needs the application object.
    static LocationMapPlugin& program();
    static QString programPath();

    const QString& path() const { return path_; }
    State state() const { return state_; }
    bool usable() const { return state_ != State::missing && state_ != State::failed; }
    // The web view's QML, to be made only once `ready`.
    static QString viewSource();

    // Starts opening the plugin when it is closed; any other state stays.
    void open();

Q_SIGNALS:
    void stateChanged();

private:
    void opened(bool loaded, const QString& error);

    QString path_;
    State state_ = State::missing;
    std::unique_ptr<QLibrary> library_;
    // Waited for at destruction: the worker's answer is queued to this object.
    KestParallel::TaskGroup opener_;
};
