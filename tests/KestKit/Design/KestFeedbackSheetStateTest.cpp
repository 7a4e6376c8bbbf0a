// The feedback form's state on a fake clock and fake desktop: attaching from the clipboard and from
// chosen files (limits, D44's examination before reading), removing, submitting to the loopback stub
// off the GUI thread, and starting another note.
#include "KestKit/Design/KestFeedbackSheet.h"
#include "KestKit/UI/KestKitServices.h"
#include "support/FakeDesktop.h"
#include "support/FakeScheduler.h"
#include "support/LoopbackHttpStub.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

namespace {

// Connects a sheet state to fakes for time, clipboard, file panels and browser. The state is the
// last member and so is destroyed first, while the fakes and the folder still exist.
struct SheetFixture {
    FakeScheduler scheduler;
    FakeClipboard clipboard;
    ScriptedPanels panels;
    FakeOpener opener;
    KestKitServices services;
    QTemporaryDir folder;
    std::unique_ptr<KestFeedbackSheetState> state;

    SheetFixture() {
        // The services hold plain pointers to the fakes, and all of them are set before the state
        // is built from them.
        services.scheduler = &scheduler;
        services.clipboard = &clipboard;
        services.filePanels = &panels;
        services.opener = &opener;
        services.makeNetworkSession = [] { return std::make_unique<QNetworkAccessManager>(); };
        state = std::make_unique<KestFeedbackSheetState>(services);
        state->setAppName(QStringLiteral("Lensmere"));
        state->setShortVersion(QStringLiteral("1.4.2"));
    }
    // Writes the given number of filler bytes, so the file is an image in name only; the tests use
    // it for size and suffix rules. The file is closed on return, and size 0 leaves an empty file.
    QString file(const QString& name, qint64 size) {
        const QString path = folder.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(size, 'p'));
        return path;
    }
    QStringList names() const {
        QStringList list;
        for (const KestFeedbackScreenshot& s : state->screenshots())
            list << s.filename;
        return list;
    }
};

// Encodes a real image in memory, for the tests whose thumbnail has to decode.
QByteArray png(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

const QString kLimit = QStringLiteral("You can attach up to 5 screenshots.");
const QString kTooLarge = QStringLiteral("Each screenshot must be smaller than 5 MB.");

}  // namespace

TEST(KestFeedbackSheetStateTest, ANewSheetStartsEmptyWithFeature) {
    SheetFixture f;
    EXPECT_EQ(f.state->kind(), KestFeedbackKind::feature);
    EXPECT_TRUE(f.state->email().isEmpty() && f.state->senderName().isEmpty() && f.state->subject().isEmpty() &&
                f.state->message().isEmpty() && f.state->screenshots().isEmpty());
    EXPECT_FALSE(f.state->isSubmitting() || f.state->errorMessage() || f.state->statusHint() || f.state->receipt());
    // A name no roster member answers to leaves the brand mark to the running program.
    f.state->setAppName(QStringLiteral("No Such Member 42"));
    EXPECT_TRUE(f.state->brandMember().isEmpty());
}

TEST(KestFeedbackSheetStateTest, PastingFollowsTheLimitsAndHints) {
    SheetFixture f;
    // Nothing has been put on the fake clipboard yet, and that yields a hint, not an error.
    f.state->pasteFromClipboard();
    EXPECT_EQ(f.state->statusHintText(),
              QStringLiteral("No image found on the clipboard right now. Take a screenshot first, then click Paste."));
    EXPECT_FALSE(f.state->errorMessage());

    // One byte over 5 × 1024 × 1024 = 5,242,880. The bytes are no valid PNG either, yet the error
    // is about the size.
    f.clipboard.bytes["image/png"] = QByteArray(5'242'881, 'x');
    f.state->pasteFromClipboard();
    EXPECT_EQ(f.state->errorMessageText(), kTooLarge);
    EXPECT_TRUE(f.state->screenshots().isEmpty());

    f.clipboard.bytes["image/png"] = png(40, 30);
    f.state->pasteFromClipboard();
    EXPECT_FALSE(f.state->errorMessage()) << "a paste clears the earlier error";
    EXPECT_EQ(f.state->statusHintText(), QStringLiteral("Screenshot pasted from clipboard."));
    ASSERT_EQ(f.state->screenshots().size(), 1);
    // The thumbnail is decoded off the GUI thread, then shows.
    EXPECT_FALSE(f.state->screenshotList()[0].toMap()["hasImage"].toBool());
    // Runs the work waiting in the fake scheduler. Until this call the screenshot is attached but
    // has no thumbnail, which is why the same flag is checked before and after.
    f.scheduler.runUntilIdle();
    EXPECT_TRUE(f.state->screenshotList()[0].toMap()["hasImage"].toBool());

    // These bytes cannot be decoded but are still accepted, so attaching does not wait for a valid
    // image. One screenshot plus four more makes the full five.
    f.clipboard.bytes["image/png"] = QByteArray(5'242'880, 'x');  // exactly the limit passes
    for (int i = 0; i < 4; ++i)
        f.state->pasteFromClipboard();
    ASSERT_EQ(f.state->screenshots().size(), 5);
    // Hint and read count are taken before the sixth paste, to show that a refused paste leaves
    // both as they were.
    const QString hint = f.state->statusHintText();
    const int reads = f.clipboard.reads;
    f.state->pasteFromClipboard();
    EXPECT_EQ(f.state->errorMessageText(), kLimit);
    EXPECT_EQ(f.clipboard.reads, reads) << "the clipboard is not read once five are attached";
    EXPECT_EQ(f.state->statusHintText(), hint);
}

TEST(KestFeedbackSheetStateTest, ChosenFilesAreExaminedBeforeTheyAreRead) {
    SheetFixture f;
    // Opening a pipe for reading blocks until someone writes to it, so a sheet that read before
    // examining would hang this test.
    const QString fifo = f.folder.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString sparse = f.folder.filePath(QStringLiteral("sparse.png"));
    {
        QFile s(sparse);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        // The cast comes before the shift because 4 << 30 does not fit in a 32-bit int.
        ASSERT_TRUE(s.resize(qint64(4) << 30));  // 4 GB of holes: reading it would fill memory
    }
    // A folder with an image suffix shows that the name alone does not make a file acceptable.
    const QString folder = f.folder.filePath(QStringLiteral("folder.png"));
    QDir().mkpath(folder);
    // Of the nine paths three are attached: a.JPG, b.webp at exactly 5,242,880 bytes, and c.bmp.
    // The empty file, the pipe, the folder and the missing file are passed over, and the two
    // oversized ones leave the size error.
    f.panels.answer = QStringList{f.file(QStringLiteral("a.JPG"), 10),
                                  f.file(QStringLiteral("empty.png"), 0),
                                  fifo,
                                  folder,
                                  f.folder.filePath(QStringLiteral("missing.gif")),
                                  sparse,
                                  f.file(QStringLiteral("over.webp"), 5'242'881),
                                  f.file(QStringLiteral("b.webp"), 5'242'880),
                                  f.file(QStringLiteral("c.bmp"), 3)};
    f.state->pickScreenshotsFromDisk();
    EXPECT_EQ(f.panels.lastFilters, (QStringList{"*.png", "*.jpg", "*.jpeg", "*.webp", "*.gif"}));
    EXPECT_EQ(f.names(), (QStringList{"a.JPG", "b.webp", "c.bmp"}));
    // The type follows the suffix without regard to case, as the contents are filler. A suffix
    // outside the filters, such as bmp, comes out as image/png.
    EXPECT_EQ(f.state->screenshots()[0].mimeType, QStringLiteral("image/jpeg"));
    EXPECT_EQ(f.state->screenshots()[1].mimeType, QStringLiteral("image/webp"));
    EXPECT_EQ(f.state->screenshots()[2].mimeType, QStringLiteral("image/png"));
    EXPECT_EQ(f.state->errorMessageText(), kTooLarge) << "the size error stays while later files are added";
    EXPECT_FALSE(f.state->statusHint());

    // Three attached, four chosen: the first two are added, then the limit; the rest is not read.
    f.panels.answer = QStringList{f.file(QStringLiteral("d.png"), 4), f.file(QStringLiteral("e.gif"), 4),
                                  f.file(QStringLiteral("f.png"), 4), fifo};
    // Three attached plus d.png and e.gif makes five, so f.png meets the limit. The pipe at the
    // end would block the test if it were opened.
    f.state->pickScreenshotsFromDisk();
    EXPECT_EQ(f.names(), (QStringList{"a.JPG", "b.webp", "c.bmp", "d.png", "e.gif"}));
    EXPECT_EQ(f.state->errorMessageText(), kLimit);

    // A cancelled panel only clears the error.
    f.panels.answer = std::nullopt;
    f.state->pickScreenshotsFromDisk();
    EXPECT_FALSE(f.state->errorMessage());
    EXPECT_EQ(f.state->screenshots().size(), 5);

    // Removing one keeps the others in order.
    f.state->removeScreenshot(f.state->screenshots()[1].id.toString());
    // The screenshot is removed by its id, not its position; the one at index 1 was b.webp.
    EXPECT_EQ(f.names(), (QStringList{"a.JPG", "c.bmp", "d.png", "e.gif"}));
}

TEST(KestFeedbackSheetStateTest, SubmittingPostsASnapshotOffTheGuiThreadAndShowsTheOutcome) {
    SheetFixture f;
    LoopbackHttpStub stub;
    // Posts go to the stub on this machine, which records each request for the checks below.
    f.state->setBaseURL(stub.origin());
    f.state->setKindValue(QStringLiteral("bug"));
    f.state->setEmail(QStringLiteral("ada@example.com"));
    f.state->setSenderName(QStringLiteral("Ada"));
    f.state->setSubject(QStringLiteral("Crash"));
    f.state->setMessage(QStringLiteral("No dot in the e-mail first."));

    // A rejected e-mail: nothing posted, the fields stay, the button comes back.
    f.state->setEmail(QStringLiteral("ada@example"));
    f.state->submitFeedback();
    // The flag is set at once, even for an address that will be refused. The refusal itself
    // arrives only when the scheduler runs.
    EXPECT_TRUE(f.state->isSubmitting());
    f.scheduler.runUntilIdle();
    EXPECT_FALSE(f.state->isSubmitting());
    EXPECT_EQ(f.state->errorMessageText(), QStringLiteral("Please enter a valid email address."));
    EXPECT_EQ(f.state->subject(), QStringLiteral("Crash"));
    // The address has no dot after the @, and it is turned down before a request is made.
    EXPECT_TRUE(stub.requests().isEmpty());

    // Edits made while the post runs do not reach it; isSubmitting clears before the receipt shows.
    f.state->setEmail(QStringLiteral("ada@example.com"));
    f.clipboard.bytes["image/png"] = png(8, 8);
    f.state->pasteFromClipboard();
    // The reply is put in place before submitting, so it is ready when the scheduler runs the
    // post.
    stub.serve({200,
                "OK",
                "application/json",
                R"({"reference_code":"FB-9","attachments_count":1,"message":"<b>Thanks</b>"})",
                {}});
    f.state->submitFeedback();
    EXPECT_FALSE(f.state->errorMessage());
    f.state->setMessage(QStringLiteral("changed after pressing Send"));
    bool receiptSeenWhileSubmitting = false;
    // Connected before the scheduler runs, because the receipt arrives during that run. The
    // handler notes whether the sheet still counted as submitting at that moment.
    QObject::connect(f.state.get(), &KestFeedbackSheetState::receiptChanged,
                     [&] { receiptSeenWhileSubmitting = f.state->isSubmitting(); });
    f.scheduler.runUntilIdle();
    ASSERT_TRUE(f.state->receipt());
    EXPECT_FALSE(receiptSeenWhileSubmitting);
    // The markup in the server's message is kept as literal text in the receipt.
    EXPECT_EQ(*f.state->receipt(), (KestFeedbackReceipt{"FB-9", 1, "<b>Thanks</b>"}));
    ASSERT_EQ(stub.requests().size(), 1);
    // The body carries the message as it stood when submitFeedback was called, not the text set
    // after it.
    EXPECT_TRUE(stub.requests()[0].body.contains("No dot in the e-mail first."));
    EXPECT_FALSE(stub.requests()[0].body.contains("changed after"));

    // Another note keeps the kind, the sender and the hint.
    f.state->startAnotherNote();
    EXPECT_FALSE(f.state->receipt());
    EXPECT_EQ(f.state->kind(), KestFeedbackKind::bug);
    EXPECT_EQ(f.state->email(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(f.state->senderName(), QStringLiteral("Ada"));
    EXPECT_TRUE(f.state->subject().isEmpty() && f.state->message().isEmpty() && f.state->screenshots().isEmpty());
    EXPECT_EQ(f.state->statusHintText(), QStringLiteral("Screenshot pasted from clipboard."));
}

TEST(KestFeedbackSheetStateTest, ASheetClosedMidSubmissionLetsThePostFinish) {
    SheetFixture f;
    LoopbackHttpStub stub;
    // Any success will do here: the stub answers 201 with an empty object, and only the arrival of
    // the request is checked.
    stub.serve({201, "Created", "application/json", "{}", {}});
    f.state->setBaseURL(stub.origin());
    f.state->setEmail(QStringLiteral("ada@example.com"));
    f.state->setMessage(QStringLiteral("Closing the sheet early."));
    f.state->submitFeedback();
    // Destroys the state while the post is still waiting in the scheduler. The post has to carry
    // all it needs, since it runs with no sheet left to ask or to notify.
    f.state.reset();
    f.scheduler.runUntilIdle();
    EXPECT_EQ(stub.requests().size(), 1);
}

TEST(KestFeedbackSheetStateTest, OpenInBrowserUsesTheCurrentKindAndSheetLanguage) {
    SheetFixture f;
    // The language decides the page path and the kind's raw value goes into the query. The fake
    // opener only records the address, so nothing is contacted.
    f.state->setLanguageCode(QStringLiteral("tr"));
    f.state->setKindValue(QStringLiteral("new_app"));
    f.state->setBaseURL(QStringLiteral("https://site.test"));
    f.state->openInBrowser();
    ASSERT_EQ(f.opener.opened.size(), 1);
    EXPECT_EQ(f.opener.opened[0].path(), QStringLiteral("/tr/geri-bildirim"));
    EXPECT_TRUE(f.opener.opened[0].query().contains(QStringLiteral("type=new_app")));
}
