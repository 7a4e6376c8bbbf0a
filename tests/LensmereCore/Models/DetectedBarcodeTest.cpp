/*
 * Checks how a scanned code gets its identifier and when its payload counts as a link. The
 * identifier is the symbology, a colon and the payload, so the same text in two symbologies gives
 * two different codes.
 */
#include "LensmereCore/Models/DetectedBarcode.h"

#include <gtest/gtest.h>

TEST(DetectedBarcode, IdentifierJoinsSymbologyAndPayload) {
    const DetectedBarcode barcode(QStringLiteral("QR"), QStringLiteral("hello"));
    EXPECT_EQ(barcode.id, QStringLiteral("QR:hello"));
    EXPECT_EQ(barcode, DetectedBarcode(QStringLiteral("QR"), QStringLiteral("hello")));
    EXPECT_NE(barcode, DetectedBarcode(QStringLiteral("EAN13"), QStringLiteral("hello")));
}

// A link needs both an accepted scheme and a valid address. A host without a scheme or a bare
// product number is refused, and so is an https address with a space in its host.
TEST(DetectedBarcode, OnlyWebMailAndPhoneSchemesAreLinks) {
    struct Case {
        const char* payload;
        bool link;
    };
    for (const Case& c : std::vector<Case>{{"https://kestrolyn.example/a?b=1", true},
                                           {"HTTP://EXAMPLE.ORG", true},
                                           {"mailto:someone@example.org", true},
                                           {"tel:+905551234567", true},
                                           {"ftp://example.org/file", false},
                                           {"example.org/page", false},
                                           {"4006381333931", false},
                                           {"https://exa mple.org", false},
                                           {"", false}}) {
        SCOPED_TRACE(c.payload);
        const DetectedBarcode barcode(QStringLiteral("QR"), QString::fromUtf8(c.payload));
        EXPECT_EQ(barcode.url().has_value(), c.link);
        if (c.link) {
            EXPECT_EQ(barcode.url()->toString(QUrl::FullyEncoded).toLower(), QString::fromUtf8(c.payload).toLower());
        }
    }
}
