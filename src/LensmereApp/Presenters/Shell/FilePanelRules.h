#pragma once
// What the window's file panels offer and answer, without a dialog: the type filters built from the extensions a
// road allows, and the path a save panel hands back, which always ends in one of those extensions (a name typed
// without one, or with another, gets the extension of the type chosen in the panel, as the user saw it offered).
//
// Extensions are lower case without the dot; "jpg" and "jpeg", "tif" and "tiff" name one type. Pure; any thread.
#include <QString>
#include <QStringList>

namespace FilePanelRules {

// One filter per type, in the order the road allows them: "JPEG (*.jpg *.jpeg)", "PDF (*.pdf)". Empty allows
// any file, and gives no filter.
QStringList saveFilters(const QStringList& allowedExtensions);

// The extension each filter of `saveFilters` writes (its first), in the same order.
QStringList filterExtensions(const QStringList& allowedExtensions);

// `path` as typed, when its extension is one the road allows (any letter case); otherwise `path` with
// "." and `chosenExtension` appended. Nothing is changed when any file is allowed or `path` is empty.
QString withAllowedExtension(const QString& path, const QStringList& allowedExtensions, const QString& chosenExtension);

// The filter of `saveFilters` whose type `fileName`'s extension is; -1 when none is.
int filterIndexFor(const QString& fileName, const QStringList& allowedExtensions);

// `fileName` with its extension replaced by `extension`, when its extension is one the road allows (what a user
// sees when choosing another type in the panel); unchanged otherwise.
QString switchedExtension(const QString& fileName, const QStringList& allowedExtensions, const QString& extension);

// The open panel's filters: "Images (*.jpg *.png …)" over the readable extensions (each in lower and upper case,
// as file systems here compare letter case), then "All files (*)". Folders are listed whatever the filter.
QStringList openFilters(const QString& imagesLabel, const QString& allFilesLabel,
                        const QStringList& readableExtensions);

}  // namespace FilePanelRules
