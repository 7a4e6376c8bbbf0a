#pragma once
// The layout of contact-sheet pages: grid, page size in pixels, margins, captions, colour scheme
// and header. The constructor limits every number; a field assigned later is stored as given, and
// the contact-sheet builder limits it again where it is used. Value type; safe from any thread.
#include <QString>
#include <algorithm>
#include <utility>

inline constexpr int kContactSheetMinColumns = 1;
inline constexpr int kContactSheetMaxColumns = 10;
inline constexpr int kContactSheetMinRows = 1;
inline constexpr int kContactSheetMaxRows = 12;
inline constexpr int kContactSheetMinPageWidth = 600;
inline constexpr int kContactSheetMaxPageWidth = 6000;
inline constexpr int kContactSheetMinPageHeight = 600;
inline constexpr int kContactSheetMaxPageHeight = 8000;
inline constexpr int kContactSheetMinMargin = 16;
inline constexpr int kContactSheetMinSpacing = 8;

struct ContactSheetOptions {
    int columns;
    int rowsPerPage;
    int pageWidth;
    int pageHeight;
    int margin;
    int spacing;
    bool showFilenames;
    bool showDimensions;
    bool darkBackground;
    QString headerTitle;  // blank (white space only) means no header

    ContactSheetOptions(int columnsValue, int rowsValue, int pageWidthValue, int pageHeightValue, int marginValue,
                        int spacingValue, bool showFilenamesValue, bool showDimensionsValue, bool darkBackgroundValue,
                        QString headerTitleValue)
        : columns(std::clamp(columnsValue, kContactSheetMinColumns, kContactSheetMaxColumns)),
          rowsPerPage(std::clamp(rowsValue, kContactSheetMinRows, kContactSheetMaxRows)),
          pageWidth(std::clamp(pageWidthValue, kContactSheetMinPageWidth, kContactSheetMaxPageWidth)),
          pageHeight(std::clamp(pageHeightValue, kContactSheetMinPageHeight, kContactSheetMaxPageHeight)),
          margin(std::max(marginValue, kContactSheetMinMargin)),
          spacing(std::max(spacingValue, kContactSheetMinSpacing)),
          showFilenames(showFilenamesValue),
          showDimensions(showDimensionsValue),
          darkBackground(darkBackgroundValue),
          headerTitle(std::move(headerTitleValue)) {}

    friend bool operator==(const ContactSheetOptions&, const ContactSheetOptions&) = default;
};
