#pragma once
// Calls of view-model operations by name. The window reaches several operations (zoom, crop mode, undo, playback,
// the sheets' tools) that the view model offers as invokable methods; calling them late bound keeps the shell free
// of a compile-time dependency on each one. A name the view model does not offer is logged once and reported as
// false, so a missing operation shows in the log instead of crashing.
// Main thread only: the calls are direct.
#include <QObject>
#include <QVariant>

namespace ViewModelCalls {

// `method` with no argument.
bool call(QObject* target, const char* method);
// `method(double)`, falling back to `method()` when only that exists.
bool callWithDouble(QObject* target, const char* method, double value);
// `method(int)`.
bool callWithInt(QObject* target, const char* method, int value);

}  // namespace ViewModelCalls
