// The feedback records, the base address chain with its checks, the slug, the web form link and the
// clipboard screenshot.
#include "KestKit/Cloud/KestFeedbackService.h"
#include "support/FakeDesktop.h"
#include "support/PrivateSettings.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QMap>
#include <QSettings>
#include <QUrlQuery>

namespace {

// The QBuffer writes straight into the local array, so no temporary file is needed. The result of
// save is not passed on: a format for which Qt has no writer gives back an empty array.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// QSettings cannot be copied, so this return works only because the object is built directly in
// the caller. The organisation and application names must be the pair the service reads, otherwise
// a value stored here would not show up in the address chain.
QSettings userSettings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kestrolyn"),
                     QStringLiteral("Lensmere"));
}

// Each test starts with neither the variable nor the settings key.
class FeedbackBase : public ::testing::Test {
protected:
    // The settings key is written here: a private settings file keeps the tests beside this one out of it.
    PrivateSettings settings_;
    // The settings_ member is constructed before SetUp and destroyed after TearDown, so both calls
    // to clear touch the private file and not the user's own.
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    // Needs no fixture state, so it is static. The sync writes the removal out at once, so that a
    // lookup through another QSettings object cannot still find the old address.
    static void clear() {
        qunsetenv(KestFeedbackService::baseURLEnvironmentVariable);
        QSettings settings = userSettings();
        settings.remove(QLatin1String(KestFeedbackService::baseURLDefaultsKey));
        settings.sync();
    }
};

}  // namespace

// Wire names are matched exactly. The enumerator's own spelling newApp, a capital letter, an empty
// text and a trailing space all give no kind, so callers have to trim beforehand if they want
// leniency.
TEST(KestFeedbackKindTest, WireValuesAreStrict) {
    EXPECT_EQ(fromRawValue<KestFeedbackKind>(u"new_app"), KestFeedbackKind::newApp);
    for (const char* text : {"newApp", "Bug", "", "bug "})
        EXPECT_EQ(fromRawValue<KestFeedbackKind>(QString::fromLatin1(text)), std::nullopt) << text;
    EXPECT_EQ(title(KestFeedbackKind::feature, KestLanguage::tr), QStringLiteral("Özellik & İyileştirme"));
    EXPECT_EQ(symbolName(KestFeedbackKind::general), QStringLiteral("bubble.left.and.bubble.right.fill"));
}

// The order is argument, then environment variable, then settings key, then built-in default. The
// steps add candidates from the weakest up and leave the earlier ones in place, so each new answer
// shows that one source beats those below it.
TEST_F(FeedbackBase, TheFirstNonBlankCandidateWinsTrimmedOfSlashes) {
    using KestFeedbackService::resolvedBaseURL;
    // Blanks have to go before slashes: in this input the trailing spaces hide the three slashes,
    // and cutting slashes first would leave them all in the result.
    EXPECT_EQ(resolvedBaseURL(QStringLiteral("  https://a.test/x///  ")), QStringLiteral("https://a.test/x"));
    EXPECT_EQ(resolvedBaseURL(QStringLiteral("   ")), QString::fromLatin1(KestFeedbackService::defaultBaseURL));
    {
        // The inner scope destroys this object before the next lookup, and its destructor writes
        // pending changes.
        QSettings settings = userSettings();
        settings.setValue(QLatin1String(KestFeedbackService::baseURLDefaultsKey), QStringLiteral("https://set.test/"));
    }
    // A lone newline counts as blank, so the argument is passed over. The variable is still unset
    // here, which lets the stored address answer, less its one trailing slash.
    EXPECT_EQ(resolvedBaseURL(QStringLiteral("\n")), QStringLiteral("https://set.test"));
    // The settings key still holds its address at this point, so the loopback answer proves the
    // variable outranks it. It also shows that the variable's value is trimmed like the others.
    qputenv(KestFeedbackService::baseURLEnvironmentVariable, "  http://127.0.0.1:9//");
    EXPECT_EQ(resolvedBaseURL(std::nullopt), QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(resolvedBaseURL(QStringLiteral("https://arg.test")), QStringLiteral("https://arg.test"));
}

// Resolving picks an address, and this separate check decides whether it may be used. Plain http
// is accepted for the local machine only, because a report carries an e-mail address and
// screenshots that would otherwise travel unencrypted.
TEST(KestFeedbackServiceTest, OnlyHttpsOrLoopbackHttpIsUsed) {
    // The NUL is joined on as a QChar because a QString carries it as an ordinary character, while
    // code that reads C strings would stop there and see just the harmless front part.
    const QString nul = QStringLiteral("https://a.test") + QChar(0) + QStringLiteral("x");
    for (const QString& bad :
         {QString(), QStringLiteral("   "), QStringLiteral("ftp://x"), QStringLiteral("file:///etc"),
          QStringLiteral("http://example.test"), QStringLiteral("https://"), nul, QStringLiteral("http://127.0.0.2"),
          QStringLiteral("https://user:pw@a.test"), QStringLiteral("kestrolyn.com")})
        EXPECT_EQ(KestFeedbackService::checkedBaseURL(bad), std::nullopt) << bad.toStdString();
    for (const char* good : {"https://kestrolyn.com", "https://a.test/base", "http://127.0.0.1:8080",
                             "http://localhost", "http://[::1]:9"})
        EXPECT_TRUE(KestFeedbackService::checkedBaseURL(QString::fromLatin1(good))) << good;
}

// The slug is lower-cased, and characters outside letters, marks and numbers are dropped rather
// than replaced by a dash. "Photo Tool 2.0" therefore becomes "phototool20", with the space and
// the dot simply gone.
TEST(KestFeedbackServiceTest, SlugKeepsLettersMarksAndDigits) {
    // Numbers are meant in the Unicode sense, so a fraction and a circled digit stay. The
    // combining accent stays as its own code point beside its letter, without being composed. A
    // name of punctuation and symbols alone gives an empty slug, which callers must expect.
    const QList<QPair<QString, QString>> cases{
        {QStringLiteral("Photo Tool 2.0"), QStringLiteral("phototool20")},
        {QStringLiteral("Güzel Ürün!"), QStringLiteral("güzelürün")},
        {QStringLiteral("e\u0301-x"), QStringLiteral("e\u0301x")},
        {QStringLiteral("½ ①"), QStringLiteral("½①")},
        {QStringLiteral("…!? ✓"), QString()},
    };
    for (const auto& [name, slug] : cases)
        EXPECT_EQ(KestFeedbackService::normalizedAppSlug(name), slug);
}

// The pattern is anchored at both ends, so exactly three release numbers may stand before the
// parentheses. A kernel release with a suffix, such as 6.8.0-45-generic, has to be cut to 6.8.0 to
// pass.
TEST(KestFeedbackServiceTest, OperatingSystemTextHasReleaseNumbersAndMachine) {
    const QString text = KestFeedbackService::currentOSDescription();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Linux \\d+\\.\\d+\\.\\d+ \\([^()]+\\)$")).match(text).hasMatch())
        << text.toStdString();
}

TEST_F(FeedbackBase, WebFormLinkHasItsPathAndQueryItemsInOrder) {
    using KestFeedbackService::webFeedbackURL;
    // The plus sign is deliberate: form decoders read a bare plus in a query as a space, so it
    // must leave as %2B, which the encoded link is searched for below.
    const KestAppVersion version{QStringLiteral("2.1+b"), QStringLiteral("77")};
    const std::optional<QUrl> tr = webFeedbackURL(QStringLiteral("Lens Mere"), version, KestFeedbackKind::newApp,
                                                  KestLanguage::tr, QStringLiteral("https://site.test/"));
    ASSERT_TRUE(tr);
    EXPECT_EQ(tr->path(), QStringLiteral("/tr/geri-bildirim"));
    // The items are read as a list and not looked up by key, because the order of the parameters
    // is part of what is checked.
    const QList<QPair<QString, QString>> items = QUrlQuery(*tr).queryItems(QUrl::FullyDecoded);
    QStringList keys;
    for (const auto& item : items)
        keys << item.first;
    EXPECT_EQ(keys, (QStringList{"type", "source", "os", "app", "version"}));
    EXPECT_EQ(QUrlQuery(*tr).queryItemValue("type"), QStringLiteral("new_app"));
    EXPECT_EQ(QUrlQuery(*tr).queryItemValue("app"), QStringLiteral("lensmere"));
    EXPECT_TRUE(tr->toString(QUrl::FullyEncoded).contains("version=2.1%2Bb")) << tr->toString().toStdString();

    // Nothing in "?!" survives the slug and the version text is empty, so both parameters are left
    // out instead of being sent blank. The build number 3 alone does not bring the version back.
    // With no base given, the cleared fixture leads to the default address.
    const std::optional<QUrl> pt = webFeedbackURL(QStringLiteral("?!"), {QString(), QStringLiteral("3")},
                                                  KestFeedbackKind::bug, KestLanguage::ptBR, std::nullopt);
    ASSERT_TRUE(pt);
    EXPECT_EQ(pt->toString(QUrl::RemoveQuery), QStringLiteral("https://kestrolyn.com/pt-BR/feedback"));
    EXPECT_FALSE(QUrlQuery(*pt).hasQueryItem("app"));
    EXPECT_FALSE(QUrlQuery(*pt).hasQueryItem("version"));

    FakeOpener opener;
    KestFeedbackService::openInBrowser(opener, QStringLiteral("X"), version, KestFeedbackKind::bug, KestLanguage::en,
                                       QStringLiteral("http://example.test"));
    EXPECT_TRUE(opener.opened.isEmpty()) << "an unchecked address opens nothing";
    // A path in the base address is kept, and the language and page follow it. The count of one
    // below covers both calls, since the refused address added nothing.
    KestFeedbackService::openInBrowser(opener, QStringLiteral("X"), version, KestFeedbackKind::bug, KestLanguage::en,
                                       QStringLiteral("http://127.0.0.1:5/base"));
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0].path(), QStringLiteral("/base/en/feedback"));
}

// The sources are tried in the order PNG bytes, TIFF bytes, image object. The same clipboard is
// filled step by step, so each later answer has to win over what is already there.
TEST(KestFeedbackServiceTest, ClipboardGivesPngBytesElseReencodedTiffElseItsImage) {
    QImage red(3, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    FakeClipboard clipboard;
    EXPECT_EQ(KestFeedbackService::readScreenshotFromPasteboard(clipboard), std::nullopt);
    clipboard.setText(QStringLiteral("only text"));
    EXPECT_EQ(KestFeedbackService::readScreenshotFromPasteboard(clipboard), std::nullopt);

    clipboard.bytes["image/png"] = QByteArray();  // an empty PNG item does not count
    clipboard.bytes["image/tiff"] = encoded(red, "TIFF");
    std::optional<KestFeedbackScreenshot> shot = KestFeedbackService::readScreenshotFromPasteboard(clipboard);
    ASSERT_TRUE(shot);
    // The clipboard offered TIFF data, so the PNG signature together with the unchanged 3 by 2
    // size shows that it was decoded and encoded again.
    EXPECT_TRUE(shot->data.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(shot->data).size(), QSize(3, 2));
    EXPECT_EQ(shot->mimeType, QStringLiteral("image/png"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^clipboard-\\d{10,}\\.png$")).match(shot->filename).hasMatch());

    // These bytes start like a PNG but are no valid image. Getting them back unchanged, with the
    // TIFF still present, shows that PNG data is passed through without being decoded.
    clipboard.bytes["image/png"] = "\x89PNG as it is";
    EXPECT_EQ(KestFeedbackService::readScreenshotFromPasteboard(clipboard)->data, QByteArray("\x89PNG as it is"));

    FakeClipboard imageOnly;
    imageOnly.setImage(red);
    ASSERT_TRUE(KestFeedbackService::readScreenshotFromPasteboard(imageOnly));
}

TEST(KestFeedbackServiceTest, AppNameFallsThroughTrimmedValues) {
    using KestFeedbackService::resolvedCurrentAppName;
    // The leading "id" is not blank, yet it is never the answer. The choice starts with the second
    // value, and a value of spaces alone is skipped in the next call.
    EXPECT_EQ(resolvedCurrentAppName({"id", "  Shown ", "Name"}, "F"), QStringLiteral("Shown"));
    EXPECT_EQ(resolvedCurrentAppName({"id", "   ", " Name\n"}, "F"), QStringLiteral("Name"));
    EXPECT_FALSE(resolvedCurrentAppName({"id", "", ""}, " F ").isEmpty());  // the process name
}

TEST(KestFeedbackErrorTest, DescriptionsFollowTheKitLanguageButServerTextStays) {
    // The expected texts are English, so they hold only while the kit language is English during
    // the run.
    EXPECT_EQ(KestFeedbackError::tooManyScreenshots(5).errorDescription(),
              QStringLiteral("You can attach up to 5 screenshots."));
    EXPECT_EQ(QString::fromUtf8(KestFeedbackError::invalidEmail().what()),
              QStringLiteral("Please enter a valid email address."));
    // The reason is passed first and the host second, while the sentence names the host first;
    // swapping the two arguments would still compile. Only the start is compared, so advice may
    // follow it.
    const QString network =
        KestFeedbackError::networkFailure(QStringLiteral("refused"), QStringLiteral("127.0.0.1")).errorDescription();
    EXPECT_TRUE(network.startsWith(QStringLiteral("Could not reach 127.0.0.1 (refused)."))) << network.toStdString();
    EXPECT_EQ(KestFeedbackError::serverRejected(QStringLiteral("Slow down")).errorDescription(),
              QStringLiteral("Slow down"));
}
