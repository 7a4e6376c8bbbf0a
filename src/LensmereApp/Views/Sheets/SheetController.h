#pragma once
// What the work sheets' controllers share beyond the view model and its relayed `changed` signal (subclasses name
// the signals of the view-model properties their sheet reads): the format pickers' entries. Main thread only.
#include "LensmereApp/Views/Common/ViewModelRelay.h"
#include "LensmereCore/Models/ImageExportFormat.h"

#include <QStringList>
#include <initializer_list>
#include <vector>

class SheetController : public ViewModelRelay {
    Q_OBJECT
    // The format pickers' entries: what this machine writes, by display name.
    Q_PROPERTY(QStringList formatNames READ formatNames CONSTANT)

public:
    QStringList formatNames() const;

protected:
    SheetController(std::initializer_list<Signal> relayed, QObject* parent);
    // The formats this machine's encoder writes, PDF always; asked once, since the answer does not change while
    // the program runs.
    static const std::vector<ImageExportFormat>& writableFormats();
};
