#pragma once
// The one text function of the kit: every kit view, menu and message passes its English and
// Turkish texts (and, optionally, a text key) and shows what comes back for the language. Safe
// from any thread; never fails (English is the last resort).
#include "KestKit/Localization/KestLanguage.h"

#include <QString>
#include <optional>

QString kestText(const QString& en, const QString& tr, const std::optional<QString>& key = std::nullopt,
                 KestLanguage language = KestLanguage::current());
