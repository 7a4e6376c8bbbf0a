/*
 * Hands output to the desktop around the editor: it asks the window for paths, places and prints a
 * picture, captures a screen region and lists the clipboard's local files. A panel request parks
 * its completion and emits a signal; the window's later finish call takes the completion out and
 * answers it. Printing and plain painting share one placement rule. Capture asks the portal first
 * and turns to the command-line tools only when the portal gives no verdict, so a cancel there
 * ends the capture.
 */
#include "LensmereApp/ViewModels/Seams/OutputSeams.h"

#include "KestKit/Utilities/KestThreadCheck.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

void WindowSavePanels::chooseSaveFile(const QString& proposedName, const QStringList& allowedExtensions,
                                      std::function<void(std::optional<QString>)> completion) {
    // Stored before the signal goes out, because a directly connected slot may answer while the
    // emit is still running.
    pendingSave_ = std::move(completion);
    Q_EMIT savePanelRequested(proposedName, allowedExtensions);
}

// Uses a slot of its own, so a folder request leaves an unanswered save request in place.
void WindowSavePanels::chooseFolder(std::function<void(std::optional<QString>)> completion) {
    pendingFolder_ = std::move(completion);
    Q_EMIT folderPanelRequested();
}

namespace {
// Answers a request at most once. The completion is moved out and the slot cleared before the
// call, so the completion may itself open another panel without its new request being wiped. A
// second finish call finds the slot empty and does nothing. An accepted URL that is not a local
// file counts as no choice.
void answer(std::function<void(std::optional<QString>)>& pending, bool accepted, const QUrl& url) {
    std::function<void(std::optional<QString>)> completion = std::move(pending);
    pending = nullptr;
    if (!completion) return;
    if (accepted && url.isLocalFile())
        completion(url.toLocalFile());
    else
        completion(std::nullopt);
}
}  // namespace

void WindowSavePanels::finishSavePanel(bool accepted, const QUrl& url) {
    answer(pendingSave_, accepted, url);
}
void WindowSavePanels::finishFolderPanel(bool accepted, const QUrl& url) {
    answer(pendingFolder_, accepted, url);
}

// Scales by the tightest of three limits, then centres. A 3000 by 2000 picture on a 1000 by 1000
// page at the origin gets min(1, 0.333, 0.5), so it becomes 1000 by 667 at x 0, y 166. An empty
// picture or page gives a zero-sized rectangle, which also keeps the divisions below from dividing
// by zero.
QRect PrintLayout::placement(QSize picture, QRect page) {
    if (picture.isEmpty() || page.isEmpty()) return QRect(page.topLeft(), QSize(0, 0));
    const double scale =
        std::min({1.0, double(page.width()) / picture.width(), double(page.height()) / picture.height()});
    // At least one pixel each way: a 10000 by 1 picture on a page 100 wide scales by 0.01, and its
    // height would otherwise round to 0 and vanish.
    const int width = std::max(1, int(std::lround(picture.width() * scale)));
    const int height = std::max(1, int(std::lround(picture.height() * scale)));
    return QRect(page.x() + (page.width() - width) / 2, page.y() + (page.height() - height) / 2, width, height);
}

void PrintLayout::paint(QPainter& painter, const QImage& picture, QRect page) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(placement(picture.size(), page), picture);
}

// A picture is as many points as it has pixels (1/72 inch each): a small one prints at that size,
// a large one is shrunk to the printable area.
bool ImagePrinter::print(QPrinter& printer, const QImage& picture) const {
    KestThreadCheck::assertNotGuiThread("The print");
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // Converts points to device pixels. At 600 dpi the factor is 8.33, so a picture 720 pixels
    // wide asks for 6000 device pixels, which is 10 inches.
    const double devicePerPoint = printer.resolution() / 72.0;
    const QSize inDevice(int(std::lround(picture.width() * devicePerPoint)),
                         int(std::lround(picture.height() * devicePerPoint)));
    // Only the size of the printable area is kept. With full-page mode off, the painter's origin
    // already sits at that area's corner, so using the rectangle's own offset would add the
    // margins twice.
    const QRect page(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(PrintLayout::placement(inDevice, page), picture);
    // Ending the painter finishes the print job, so its result is part of the outcome.
    return painter.end();
}

// Blocks in the dialog's own event loop; the dialog writes the user's choices into the printer
// that is returned.
std::shared_ptr<QPrinter> DialogImagePrinter::choosePrinter() {
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setFullPage(false);
    QPrintDialog dialog(printer.get());
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    return printer;
}

std::shared_ptr<QPrinter> PdfImagePrinter::choosePrinter() {
    auto printer = std::make_shared<QPrinter>(QPrinter::ScreenResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path_);
    return printer;
}

// Each entry is the program followed by its arguments, and the order is the order of preference.
// An empty list means that no usable tool was found.
QList<QStringList> DesktopScreenCapture::toolCommands(const QString& target) {
    QList<QStringList> commands;
    const QString gnome = QStandardPaths::findExecutable(QStringLiteral("gnome-screenshot"));
    if (!gnome.isEmpty()) commands << QStringList{gnome, QStringLiteral("-a"), QStringLiteral("-f"), target};
    const QString grim = QStandardPaths::findExecutable(QStringLiteral("grim"));
    // Both programs are needed: grim takes the picture, but slurp is what lets the user select the
    // region.
    const QString slurp = QStandardPaths::findExecutable(QStringLiteral("slurp"));
    // grim takes the region slurp printed; "-g" is filled in when slurp has answered.
    if (!grim.isEmpty() && !slurp.isEmpty()) commands << QStringList{grim, QStringLiteral("-g"), slurp, target};
    const QString maim = QStandardPaths::findExecutable(QStringLiteral("maim"));
    if (!maim.isEmpty()) commands << QStringList{maim, QStringLiteral("-s"), target};
    return commands;
}

namespace {
// Runs a program by argument list and waits for it, with no limit: the user is choosing a region.
bool runTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // The tool gets an empty input, so it cannot read from or wait on the program's own.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted()) return false;
    process.waitForFinished(-1);
    if (output) *output = process.readAllStandardOutput();
    // Both tests are needed, since the exit code means nothing after a crash.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
}  // namespace

// The fields are set before the signal, because the waiting loop quits on it and the capture then
// reads them. A reply without a "uri" entry leaves an empty string, which later counts as no
// capture.
void PortalResponse::response(uint responseCode, const QVariantMap& results) {
    code = responseCode;
    uri = results.value(QStringLiteral("uri")).toString();
    answered = true;
    Q_EMIT finished();
}

std::optional<bool> DesktopScreenCapture::captureThroughPortal(const QString& target) {
    const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    // The random token keeps both the connection name and the request path distinct between
    // captures.
    const QString token = QStringLiteral("lensmere") + QString::number(QRandomGenerator::system()->generate());
    // A connection of this capture's own, used from this thread only.
    const QString connectionName = QStringLiteral("lensmere-capture-") + token;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
    // Every return from here on passes through this, otherwise the named connection would stay
    // registered in Qt.
    const auto done = [&](std::optional<bool> outcome) {
        QDBusConnection::disconnectFromBus(connectionName);
        return outcome;
    };
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service).value())
        return done(std::nullopt);
    // The request object's path is known before the call, so the answer cannot be missed.
    QString sender = bus.baseService().mid(1);
    // The portal builds request paths from the caller's bus name: ":1.42" loses its colon above
    // and becomes "1_42" here.
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString requestPath =
        QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') + token;
    PortalResponse answer;
    QEventLoop loop;
    QObject::connect(&answer, &PortalResponse::finished, &loop, &QEventLoop::quit);
    if (!bus.connect(service, requestPath, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                     &answer, SLOT(response(uint, QVariantMap))))
        return done(std::nullopt);
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       QStringLiteral("org.freedesktop.portal.Screenshot"),
                                                       QStringLiteral("Screenshot"));
    // The token must be the one used in the request path, or the response would arrive at a path
    // nobody listens to.
    QVariantMap options{{QStringLiteral("handle_token"), token}, {QStringLiteral("interactive"), true}};
    call << QString() << options;
    const QDBusMessage reply = bus.call(call);
    // A refused call still leaves the tools to try; once the portal has accepted it, the answer is
    // final.
    if (reply.type() == QDBusMessage::ErrorMessage) return done(std::nullopt);
    // Quitting a loop that is not yet running has no effect, so entering it after the response was
    // delivered would wait forever.
    if (!answer.answered) loop.exec();
    // 0 is a capture, 1 the user's cancel; anything else is no capture either.
    if (answer.code != 0) return done(false);
    const QString saved = QUrl(answer.uri).toLocalFile();
    if (saved.isEmpty()) return done(false);
    // QFile::copy refuses to overwrite, so an existing target has to go first.
    QFile::remove(target);
    return done(QFile::copy(saved, target) && QFileInfo(target).size() > 0);
}

// A false result with `unavailable` also false means the capture was cancelled or failed, not that
// there was nothing to run.
bool DesktopScreenCapture::capture(const QString& target, bool* unavailable) {
    if (unavailable) *unavailable = false;
    if (const std::optional<bool> portal = captureThroughPortal(target)) return *portal;
    const QList<QStringList> commands = toolCommands(target);
    if (unavailable) *unavailable = commands.isEmpty();
    if (commands.isEmpty()) return false;
    // Only the first tool present runs: a user who cancels in it means no capture, not "try another".
    QStringList command = commands.first();
    const QString program = command.takeFirst();
    // The "-g" test is needed as well as the count, because gnome-screenshot also has three
    // arguments left here.
    if (command.size() == 3 && command.at(0) == QStringLiteral("-g")) {
        QByteArray region;
        if (!runTool(command.at(1), {}, &region)) return false;
        // slurp ends its line with a newline, which must not reach grim's geometry argument.
        const QString geometry = QString::fromUtf8(region).trimmed();
        if (geometry.isEmpty()) return false;
        command[1] = geometry;
    }
    // The exit code is ignored: a non-empty file at the target decides.
    runTool(program, command);
    return QFileInfo(target).isFile() && QFileInfo(target).size() > 0;
}

// Web links and other non-local URLs are skipped, so the list can be empty even when the clipboard
// holds URLs.
QStringList SystemPasteboardFiles::filePaths() const {
    QStringList paths;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}
