#pragma once
// The image engines' log category, silent below warnings by default (the image workflows write no
// log of their own). Library chatter (libvips warnings, ImageMagick warnings) goes here at debug level.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcKestImageCore)
