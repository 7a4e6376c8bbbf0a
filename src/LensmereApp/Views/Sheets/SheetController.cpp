/*
 * Gives the sheets one shared list of writable formats and makes the display names from it, so a
 * picker's position is also an index into the list.
 */
#include "LensmereApp/Views/Sheets/SheetController.h"

#include "LensmereApp/Presenters/Sheets/ExportSheetPresenter.h"
#include "LensmereCore/Services/Formats/ImageFileEncoder.h"

SheetController::SheetController(std::initializer_list<Signal> relayed, QObject* parent)
    : ViewModelRelay(relayed, parent) {}

QStringList SheetController::formatNames() const {
    return ExportSheetPresenter::formatNames(writableFormats());
}

const std::vector<ImageExportFormat>& SheetController::writableFormats() {
    // A function static lives until the program ends, so the returned reference stays valid.
    static const std::vector<ImageExportFormat> formats = ImageFileEncoder::availableFormats();
    return formats;
}
