#pragma once
// The one base of every error the system throws. `what()` is the localized description, so a caller
// that only knows std::exception still shows the user the right text.
#include <QString>
#include <exception>

class KestError : public std::exception {
public:
    explicit KestError(QString description);
    const QString& description() const noexcept { return description_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString description_;
    QByteArray utf8_;
};
