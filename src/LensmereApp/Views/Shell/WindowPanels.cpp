#include "LensmereApp/Views/Shell/WindowPanels.h"

#include "KestKit/Desktop/DesktopServices.h"
#include "LensmereApp/Presenters/Shell/FilePanelRules.h"
#include "LensmereApp/ViewModels/Seams/OutputSeams.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QWindow>
#include <utility>

namespace {

// A file dialog that answers as the road asks: an open panel that takes folders as well as files, and a save
// panel whose answer carries one of the road's extensions (checked for overwriting under that final name).
class PanelDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    QStringList allowedExtensions;

    void accept() override {
        const QStringList chosen = selectedFiles();
        if (acceptMode() == AcceptSave && !chosen.isEmpty() && !QFileInfo(chosen.first()).isDir()) {
            const int filter = nameFilters().indexOf(selectedNameFilter());
            const QStringList extensions = FilePanelRules::filterExtensions(allowedExtensions);
            const QString fixed =
                FilePanelRules::withAllowedExtension(chosen.first(), allowedExtensions, extensions.value(filter));
            // The name field, not selectFile: that leaves a field with the keyboard as it is.
            if (fixed != chosen.first()) {
                if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(fixed);
                else
                    selectFile(fixed);
            }
        }
        // The widget dialog would step into a chosen folder; here a chosen folder is an answer. Anything
        // missing is left to the dialog, which says so.
        if (acceptMode() == AcceptOpen && fileMode() == ExistingFiles && !chosen.isEmpty()) {
            bool allExist = true, anyFolder = false;
            for (const QString& path : chosen) {
                const QFileInfo info(path);
                allExist = allExist && info.exists();
                anyFolder = anyFolder || info.isDir();
            }
            if (allExist && anyFolder) {
                done(Accepted);
                return;
            }
        }
        QFileDialog::accept();
    }
};

QString settingsKey(int kind) {
    static const char* const keys[] = {"FilePanels/openFolder", "FilePanels/saveFolder", "FilePanels/exportFolder"};
    return QString::fromLatin1(keys[kind]);
}

}  // namespace

WindowPanels::WindowPanels(QWindow* window, WindowFilePanels* openPanels, WindowSavePanels* savePanels, QObject* parent)
    : QObject(parent), window_(window), openPanels_(openPanels), savePanels_(savePanels) {
    if (openPanels) connect(openPanels, &WindowFilePanels::openPanelRequested, this, &WindowPanels::showOpenPanel);
    if (savePanels) {
        connect(savePanels, &WindowSavePanels::savePanelRequested, this, &WindowPanels::showSavePanel);
        connect(savePanels, &WindowSavePanels::folderPanelRequested, this, &WindowPanels::showFolderPanel);
    }
}

WindowPanels::~WindowPanels() {
    delete shown_.data();
}

void WindowPanels::showOpenPanel() {
    auto* dialog = new PanelDialog(nullptr, QString(), startFolder(Kind::open));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilters(FilePanelRules::openFilters(S::imageFilesFilter(), S::allFilesFilter(),
                                                       FolderBrowserService::supportedExtensions()));
    present(dialog, Kind::open);
}

void WindowPanels::showSavePanel(const QString& proposedName, const QStringList& allowedExtensions) {
    auto* dialog = new PanelDialog(nullptr, QString(), startFolder(Kind::save));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->allowedExtensions = allowedExtensions;
    const QStringList filters = FilePanelRules::saveFilters(allowedExtensions);
    if (!filters.isEmpty()) dialog->setNameFilters(filters);
    // The proposed name's own type is the filter shown first; choosing another type changes the name's extension.
    const int proposedFilter = FilePanelRules::filterIndexFor(proposedName, allowedExtensions);
    if (proposedFilter >= 0) dialog->selectNameFilter(filters.at(proposedFilter));
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [dialog, allowedExtensions](const QString& filter) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString extension =
            FilePanelRules::filterExtensions(allowedExtensions).value(dialog->nameFilters().indexOf(filter));
        if (name) name->setText(FilePanelRules::switchedExtension(name->text(), allowedExtensions, extension));
    });
    dialog->selectFile(proposedName);
    present(dialog, Kind::save);
}

void WindowPanels::showFolderPanel() {
    auto* dialog = new PanelDialog(nullptr, QString(), startFolder(Kind::folder));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    present(dialog, Kind::folder);
}

void WindowPanels::present(QFileDialog* dialog, Kind kind) {
    if (QFileDialog* previous = shown_.data()) {
        // The adapter has already dropped the completion of a panel of the same kind; one of another kind is
        // answered as cancelled.
        disconnect(previous, nullptr, this, nullptr);
        if (shownKind_ != kind) answer(shownKind_, false, {});
        previous->close();
        previous->deleteLater();
    }
    // The program's own widget panels: the same on every desktop, and able to take folders in the open panel.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    shown_ = dialog;
    shownKind_ = kind;
    connect(dialog, &QFileDialog::finished, this, [this, dialog, kind](int result) {
        if (shown_ == dialog) shown_ = nullptr;
        answer(kind, result == QDialog::Accepted, dialog->selectedUrls());
    });
    // Over the main window, where the window manager places and stacks it with the window.
    dialog->winId();
    if (window_ && dialog->windowHandle()) dialog->windowHandle()->setTransientParent(window_);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void WindowPanels::answer(Kind kind, bool accepted, const QList<QUrl>& urls) {
    if (accepted && !urls.isEmpty() && urls.first().isLocalFile()) {
        const QFileInfo first(urls.first().toLocalFile());
        rememberFolder(kind, kind == Kind::folder ? first.absoluteFilePath() : first.absolutePath());
    }
    switch (kind) {
        case Kind::open:
            if (openPanels_) openPanels_->finishOpenPanel(accepted, urls);
            break;
        case Kind::save:
            if (savePanels_) savePanels_->finishSavePanel(accepted, urls.value(0));
            break;
        case Kind::folder:
            if (savePanels_) savePanels_->finishFolderPanel(accepted, urls.value(0));
            break;
    }
}

QString WindowPanels::startFolder(Kind kind) {
    const QString last = QSettings().value(settingsKey(int(kind))).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
    return QDir::homePath();
}

void WindowPanels::rememberFolder(Kind kind, const QString& folder) {
    QSettings().setValue(settingsKey(int(kind)), folder);
}
