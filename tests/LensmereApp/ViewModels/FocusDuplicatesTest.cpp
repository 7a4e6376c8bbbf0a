// The focus check (faces from a fixed detector), the folder scan at 720 pixels, the duplicate scan
// with its progress, and trashing from a group (the image in view stays in view).
#include "LensmereApp/ViewModels/Fakes/CommandFixture.h"

#include <QRegularExpression>

namespace {

QImage stripes(int width, int height) {
    return stripesPicture(width, height);
}
QImage noise(int width, int height, quint32 seed) {
    return noisePicture(width, height, seed);
}
// No edges at all, and two of the same size are pixel for pixel equal, which the duplicate scan
// needs as exact copies.
QImage flat(int width, int height) {
    return TestImages::makeSolid(width, height, QColor(120, 120, 120));
}

class FocusDuplicates : public CommandFixture {
protected:
    QString write(const QString& name, const QImage& image) {
        const QString path = photo(name);
        EXPECT_TRUE(TestImages::writeImage(path, image));
        return path;
    }
    // The files must be written first, because opening lists the folder. settle() also finishes
    // the jobs that opening queued, so a later scan starts from an idle scheduler.
    EditorViewModel& open(const QString& first) {
        EditorViewModel& m = editor();
        m.openURLs({first});
        settle();
        return m;
    }
};

TEST_F(FocusDuplicates, TheFocusCheckReportsTheFaceScoreAndSwitchesTheOverlayOn) {
    const QString path = write("face.png", stripes(200, 200));
    faces->faces = {QRectF(0.25, 0.25, 0.5, 0.5)};
    EditorViewModel& m = open(path);
    m.analyzeCurrentImageFocus();
    // Checked before settle(): the flag and the text change within the call, while the analysis
    // waits on the fake scheduler.
    EXPECT_TRUE(m.isScanningFocus());
    EXPECT_EQ(m.focusStatusText(), QString::fromUtf8("Analyzing edge sharpness & faces…"));
    settle();
    EXPECT_FALSE(m.isScanningFocus());
    ASSERT_TRUE(m.currentFocusResult());
    ASSERT_TRUE(m.currentFocusResult()->faceScore);
    const int score = *m.currentFocusResult()->faceScore;
    // The single check also enters its result in the folder's map, and with the face score rather
    // than the overall one.
    EXPECT_EQ(m.folderFocusScores().value(m.folderImages().first()), score);
    EXPECT_TRUE(m.showFaceFocusOverlay());
    // The elapsed time varies, so it is matched by a pattern; with a score of 80 the text could
    // read "✓ Focus Score: 80/100 (1 face(s) · 0.1s)".
    EXPECT_TRUE(
        QRegularExpression(QString::fromUtf8("^✓ Focus Score: %1/100 \\(1 face\\(s\\) · \\d+\\.\\ds\\)$").arg(score))
            .match(*m.focusStatusText())
            .hasMatch())
        << m.focusStatusText()->toStdString();
}

TEST_F(FocusDuplicates, WithoutFacesTheOverlayStaysAsItWas) {
    const QString path = write("plain.png", stripes(200, 200));
    EditorViewModel& m = open(path);
    // Both starting values are tried, since a check that forced the overlay one way would still
    // pass with one of them alone.
    for (const bool overlay : {false, true}) {
        m.setShowFaceFocusOverlay(overlay);
        m.analyzeCurrentImageFocus();
        settle();
        EXPECT_EQ(m.showFaceFocusOverlay(), overlay);
        EXPECT_TRUE(m.focusStatusText()->contains("(no faces · "));
        EXPECT_EQ(m.currentFocusResult()->primaryScore(), m.currentFocusResult()->overallScore);
    }
}

TEST_F(FocusDuplicates, ACheckOfAnImageNoLongerInViewLandsNowhere) {
    write("a.png", stripes(100, 100));
    write("b.png", flat(100, 100));
    EditorViewModel& m = open(photo("a.png"));
    m.analyzeCurrentImageFocus();
    m.navigateNext();  // before the check has run
    settle();
    // The overtaken check must still end the scanning state, yet leave neither a result for b.png
    // nor a score for a.png.
    EXPECT_FALSE(m.isScanningFocus());
    EXPECT_FALSE(m.currentFocusResult());
    EXPECT_TRUE(m.folderFocusScores().isEmpty());
}

// Asked twice before the first has run: the newer check overtakes it, so one analysis runs and lands.
TEST_F(FocusDuplicates, ASecondCheckOvertakesTheFirstOnTheSameImage) {
    const QString path = write("face.png", stripes(200, 200));
    faces->faces = {QRectF(0.25, 0.25, 0.5, 0.5)};
    EditorViewModel& m = open(path);
    m.analyzeCurrentImageFocus();
    m.analyzeCurrentImageFocus();
    settle();
    // One detector call means that the first job gave up before it reached the face detection, not
    // merely that its result was thrown away.
    EXPECT_EQ(faces->calls.load(), 1);
    EXPECT_FALSE(m.isScanningFocus());
    ASSERT_TRUE(m.currentFocusResult());
    EXPECT_TRUE(m.focusStatusText()->startsWith(QString::fromUtf8("✓ Focus Score: ")))
        << m.focusStatusText()->toStdString();
}

TEST_F(FocusDuplicates, TheFolderScanCountsUndecodableFilesButScoresOnlyTheOthers) {
    // Larger than 720 pixels, so the scan's size limit matters for this one; the other pictures
    // lie below it.
    write("1.png", stripes(1600, 1200));
    write("2.png", flat(100, 100));
    // The extension gets it into the folder list, while its bytes cannot be decoded: it counts in
    // the 4 but gets no score.
    writeBytes("3.jpg", "not a jpeg");
    write("4.png", stripes(300, 300));
    EditorViewModel& m = open(photo("1.png"));
    QStringList texts;
    QObject::connect(&m, &EditorViewModel::focusStatusTextChanged, &m,
                     [&] { texts << m.focusStatusText().value_or(QString()); });
    // Drops the entries from opening the folder, so the count below holds the scan's own decodes.
    loading->decodes.clear();
    m.scanFolderFocusScores();
    EXPECT_EQ(m.focusStatusText(), "0 / 4");
    settle();
    EXPECT_FALSE(m.isScanningFocus());
    EXPECT_EQ(loading->decodeCount(":720"), 4);
    EXPECT_EQ(m.folderFocusScores().size(), 3);
    EXPECT_FALSE(m.folderFocusScores().contains(photo("3.jpg")));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Scoring 3 / 4…"))) << texts.join('|').toStdString();
    // Counted from the scores with the view model's own minimum, so the test does not fix which
    // generated pictures are sharp.
    const int sharp = int(std::count_if(m.folderFocusScores().begin(), m.folderFocusScores().end(),
                                        [](int s) { return s >= EditorViewModel::kSharpScoreMinimum; }));
    EXPECT_TRUE(
        QRegularExpression(QString::fromUtf8("^✓ Scored 4 photos — %1 sharp \\(≥52\\) in \\d+\\.\\ds$").arg(sharp))
            .match(*m.focusStatusText())
            .hasMatch())
        << m.focusStatusText()->toStdString();
}

TEST_F(FocusDuplicates, OneImageIsTooFewAndTheGroupsStay) {
    EditorViewModel& m = openFolder(1);
    // An invented group with made-up paths: it survives if the scan turns back before it touches
    // the groups. No settle() is needed, since the refusal comes within the call.
    const SimilarImageGroup kept{QUuid::createUuid(), {"x", "y"}, true, 0};
    m.setDuplicateGroups({kept});
    m.runDuplicateScan();
    EXPECT_EQ(m.duplicateResultSummary(), QString::fromUtf8("✓ Need at least 2 photos in the folder to compare."));
    EXPECT_EQ(m.duplicateGroups(), (QList<SimilarImageGroup>{kept}));
    EXPECT_FALSE(m.isScanningDuplicates());
}

TEST_F(FocusDuplicates, ThreeCopiesMakeOneExactGroupWithProgressEveryFifthFile) {
    for (int i = 0; i < 3; ++i)
        write(QString("copy-%1.png").arg(i), flat(90, 80));
    for (int i = 0; i < 9; ++i)
        write(QString("other-%1.png").arg(i), noise(90, 80, quint32(i + 1)));
    EditorViewModel& m = open(photo("copy-0.png"));
    QStringList progress;
    // Connected before the scan starts, because the first text is already set inside the call.
    QObject::connect(&m, &EditorViewModel::duplicateProgressTextChanged, &m,
                     [&] { progress << m.duplicateProgressText(); });
    m.runDuplicateScan();
    EXPECT_TRUE(m.isScanningDuplicates());
    settle();
    // With 12 files the text changes at 5 and 10 and once more at the last, 12; the empty string
    // clears it at the end.
    EXPECT_EQ(progress, (QStringList{QString::fromUtf8("1/2 Computing perceptual hashes…"),
                                     QString::fromUtf8("1/2 Hashing 5 / 12 images…"),
                                     QString::fromUtf8("1/2 Hashing 10 / 12 images…"),
                                     QString::fromUtf8("1/2 Hashing 12 / 12 images…"), QString()}));
    EXPECT_FALSE(m.isScanningDuplicates());
    // At least one, as some of the noise pictures might be grouped as similar; the exact group has
    // to come first either way.
    ASSERT_GE(m.duplicateGroups().size(), 1);
    const SimilarImageGroup group = m.duplicateGroups().first();
    EXPECT_TRUE(group.isExactDuplicate);
    EXPECT_EQ(group.urls.size(), 3);
    EXPECT_TRUE(group.urls.first().endsWith("copy-0.png"));
    EXPECT_TRUE(m.duplicateResultSummary()->startsWith(QString::fromUtf8("✓ Found ")));
}

TEST_F(FocusDuplicates, NoSimilarShotsSayHowManyWereScanned) {
    write("a.png", stripes(90, 80));
    write("b.png", flat(90, 80));
    EditorViewModel& m = open(photo("a.png"));
    m.runDuplicateScan();
    settle();
    EXPECT_TRUE(m.duplicateGroups().isEmpty());
    EXPECT_TRUE(QRegularExpression(
                    QString::fromUtf8("^✓ Scanned 2 photos \\(\\d+\\.\\ds\\) — 0 duplicates or similar shots found$"))
                    .match(*m.duplicateResultSummary())
                    .hasMatch());
}

TEST_F(FocusDuplicates, TrashingFromAGroupKeepsTheImageInViewAndPrunesTheGroups) {
    EditorViewModel& m = openFolder(4);  // 0 1 2 3
    m.navigateNext();
    settle();
    // The edit must survive the trashing of another file; together with the decode count it shows
    // that the image in view was left alone.
    EditAdjustments a = m.adjustments();
    a.exposure = 0.8;
    m.setAdjustments(a);
    const QString p0 = photo("0.png"), p1 = photo("1.png"), p2 = photo("2.png"), p3 = photo("3.png");
    const SimilarImageGroup pair{QUuid::createUuid(), {p0, p3}, true, 0};
    const SimilarImageGroup triple{QUuid::createUuid(), {p0, p1, p2}, false, 4};
    // Without p0 the pair is down to one file and must go, while the triple keeps p1 and p2 and so
    // remains a group.
    m.setDuplicateGroups({pair, triple});
    const int decodesBefore = int(loading->decodes.size());

    m.trashURLFromDuplicateGroup(p0);
    EXPECT_EQ(names(), (QStringList{"1.png", "2.png", "3.png"}));
    EXPECT_EQ(current(), "1.png");
    // The same image moves from index 1 to 0, because the file removed stood before it.
    EXPECT_EQ(m.currentIndex(), 0);
    EXPECT_EQ(m.adjustments().exposure, 0.8);
    EXPECT_EQ(int(loading->decodes.size()), decodesBefore);  // not reloaded
    ASSERT_EQ(m.duplicateGroups().size(), 1);
    EXPECT_EQ(m.duplicateGroups().first().id, triple.id);
    EXPECT_EQ(m.duplicateGroups().first().urls, (QStringList{p1, p2}));
    EXPECT_EQ(m.duplicateGroups().first().maxHammingDistance, 4);
    EXPECT_EQ(m.toastMessage(), "Moved 0.png to Trash");
    EXPECT_FALSE(m.thumbnails().contains(p0));

    // The one in view: the next comes into view.
    m.trashURLFromDuplicateGroup(p1);
    settle();
    EXPECT_EQ(current(), "2.png");
    EXPECT_EQ(m.adjustments().exposure, 0);
    // The triple had p1 and p2 left; without p1 a single file remains, so this group goes too.
    EXPECT_TRUE(m.duplicateGroups().isEmpty());
}

TEST_F(FocusDuplicates, ATrashThatRefusesChangesNothing) {
    EditorViewModel& m = openFolder(2);
    const SimilarImageGroup pair{QUuid::createUuid(), {photo("0.png"), photo("1.png")}, true, 0};
    m.setDuplicateGroups({pair});
    trash->failure = "The Trash is not available";
    m.trashURLFromDuplicateGroup(photo("1.png"));
    // The Trash's own text is shown unchanged, and the refusal must leave both the list and the
    // groups as they were.
    EXPECT_EQ(m.toastMessage(), "The Trash is not available");
    EXPECT_TRUE(m.toastIsError());
    EXPECT_EQ(names(), (QStringList{"0.png", "1.png"}));
    EXPECT_EQ(m.duplicateGroups().size(), 1);
}

}  // namespace
