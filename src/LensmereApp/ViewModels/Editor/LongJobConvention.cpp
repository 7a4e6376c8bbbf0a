/*
 * Rethrows the stored exception so that its type picks the text; a null pointer also gives
 * "Unknown error".
 */
#include "LensmereApp/ViewModels/Editor/LongJobConvention.h"

#include <QCoreApplication>

QString JobSummary::failure(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return failure(QString::fromUtf8(e.what()));
    } catch (...) {
    }
    return failure(QStringLiteral("Unknown error"));
}
