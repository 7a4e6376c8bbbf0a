#pragma once
// The files a multi-file output is written to, and the rule that it never replaces one of its
// inputs. Threading: pure functions of the paths and the file system; safe from any thread.
#include "LensmereCore/Models/ImageExportOptions.h"

#include <QString>
#include <QStringList>

namespace CreativeOutputFiles {

// The same file: equal standardised paths, or equal canonical paths (links and ".." resolved).
bool sameFile(const QString& a, const QString& b);
// Throws KestError "The output “…” is one of the input images." for the first output that is an input.
void refuseInputs(const QStringList& outputs, const QStringList& inputs);
// "name.png", "name-2.png", "name-3.png" … beside the given path, keeping its extension.
QStringList pageFilePaths(const QString& path, int pageCount);
// The export request of pages and strips: PNG as drawn, no metadata, no resize.
ImageExportOptions pngAsDrawn();

}  // namespace CreativeOutputFiles
