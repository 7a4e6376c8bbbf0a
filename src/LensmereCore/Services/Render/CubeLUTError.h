#pragma once
// The errors of reading a ".cube" colour lookup table, with the numbers that explain them.
#include "KestKit/Utilities/KestError.h"

#include <QString>

class CubeLUTError : public KestError {
public:
    enum class Case { dimensionOutOfRange, incompleteEntries, unreadableFile, invalidHeader };

    static CubeLUTError dimensionOutOfRange(qint64 size);
    static CubeLUTError incompleteEntries(qint64 expected, qint64 actual);
    static CubeLUTError unreadableFile();
    static CubeLUTError invalidHeader();

    Case errorCase() const { return case_; }
    qint64 size() const { return size_; }          // dimensionOutOfRange: the size read
    qint64 expected() const { return expected_; }  // incompleteEntries: dimension³
    qint64 actual() const { return actual_; }      // incompleteEntries: the valid data lines found

private:
    CubeLUTError(Case errorCase, const QString& description, qint64 size, qint64 expected, qint64 actual);
    Case case_;
    qint64 size_;
    qint64 expected_;
    qint64 actual_;
};
