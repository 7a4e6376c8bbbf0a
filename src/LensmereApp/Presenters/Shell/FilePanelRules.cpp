/*
 * Builds the filter texts of the save and open panels and fits file names to the allowed
 * extensions. typesOf groups those extensions into types, and saveFilters, filterExtensions and
 * filterIndexFor all walk its result, so an index means the same type in all three as long as they
 * get the same list. The open panel's patterns skip this grouping.
 */
#include "LensmereApp/Presenters/Shell/FilePanelRules.h"

#include <QFileInfo>

namespace {

// The extensions of one type, the one written first.
QStringList typeOf(const QString& extension) {
    const QString lower = extension.toLower();
    // Either spelling must return the same list in the same order, because typesOf compares whole
    // lists to drop repeats.
    if (lower == QLatin1String("jpg") || lower == QLatin1String("jpeg"))
        return {QStringLiteral("jpg"), QStringLiteral("jpeg")};
    if (lower == QLatin1String("tif") || lower == QLatin1String("tiff"))
        return {QStringLiteral("tiff"), QStringLiteral("tif")};
    return {lower};
}

QString typeLabel(const QStringList& type) {
    // The list must not be empty; typeOf always puts at least one entry in it.
    const QString& first = type.first();
    if (first == QLatin1String("jpg")) return QStringLiteral("JPEG");
    return first.toUpper();
}

// The types the road allows, each once, in the road's order.
QList<QStringList> typesOf(const QStringList& allowedExtensions) {
    QList<QStringList> types;
    for (const QString& extension : allowedExtensions) {
        if (extension.isEmpty()) continue;
        const QStringList type = typeOf(extension);
        // "jpeg", "png", "jpg" give two types: the JPEG pair, then "png".
        if (!types.contains(type)) types << type;
    }
    return types;
}

}  // namespace

namespace FilePanelRules {

QStringList saveFilters(const QStringList& allowedExtensions) {
    QStringList filters;
    for (const QStringList& type : typesOf(allowedExtensions)) {
        QStringList patterns;
        for (const QString& extension : type)
            patterns << QStringLiteral("*.") + extension;
        filters << typeLabel(type) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

QStringList filterExtensions(const QStringList& allowedExtensions) {
    QStringList extensions;
    for (const QStringList& type : typesOf(allowedExtensions))
        extensions << type.first();
    return extensions;
}

QString withAllowedExtension(const QString& path, const QStringList& allowedExtensions,
                             const QString& chosenExtension) {
    const QList<QStringList> types = typesOf(allowedExtensions);
    if (path.isEmpty() || types.isEmpty()) return path;
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The comparison uses a lower-case suffix, but the path goes back as typed, so "photo.JPG"
    // keeps its capitals.
    for (const QStringList& type : types)
        if (type.contains(suffix)) return path;
    const QString extension = chosenExtension.isEmpty() ? types.first().first() : chosenExtension;
    // The extension is added, not swapped: "shot.png" where only "pdf" is allowed becomes
    // "shot.png.pdf", and the dot in "v1.2" costs no part of the name. Without a chosen extension
    // the first type's first one is used.
    return path + QLatin1Char('.') + extension;
}

int filterIndexFor(const QString& fileName, const QStringList& allowedExtensions) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const QList<QStringList> types = typesOf(allowedExtensions);
    for (qsizetype i = 0; i < types.size(); ++i)
        if (types.at(i).contains(suffix)) return int(i);
    return -1;
}

QString switchedExtension(const QString& fileName, const QStringList& allowedExtensions, const QString& extension) {
    // A name without an extension also stops here: typesOf skips empty entries, so an empty suffix
    // matches no type.
    if (extension.isEmpty() || filterIndexFor(fileName, allowedExtensions) < 0) return fileName;
    const QString suffix = QFileInfo(fileName).suffix();
    // Only the suffix is cut and its dot stays: "a.JPEG" switched to "tiff" keeps "a." and becomes
    // "a.tiff".
    return fileName.left(fileName.size() - suffix.size()) + extension;
}

QStringList openFilters(const QString& imagesLabel, const QString& allFilesLabel,
                        const QStringList& readableExtensions) {
    QStringList patterns;
    for (const QString& extension : readableExtensions) {
        patterns << QStringLiteral("*.") + extension.toLower();
        // An extension without letters is the same in both cases and is listed once.
        if (extension.toUpper() != extension.toLower()) patterns << QStringLiteral("*.") + extension.toUpper();
    }
    return {imagesLabel + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'),
            allFilesLabel + QStringLiteral(" (*)")};
}

}  // namespace FilePanelRules
