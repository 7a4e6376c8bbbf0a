/*
 * Gives QML one input that can change, `isError`, and a set of read-only values around it. The
 * icon's symbol name, glyph and colour share the signal `isErrorChanged`, so a single emission
 * refreshes the three together. The remaining properties are declared CONSTANT, and QML reads them
 * without watching for a change.
 */
#pragma once
// What the toast's QML binds to (`ToastBannerPresenter`): the icon and its tint for `isError`, and
// the banner's fixed colours and metrics from `KestToastBanner`. Main thread only.
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>

class KestToastBannerPresenter : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ToastBannerPresenter)
    Q_PROPERTY(bool isError READ isError WRITE setIsError NOTIFY isErrorChanged)
    Q_PROPERTY(QString iconSymbolName READ iconSymbolName NOTIFY isErrorChanged)
    Q_PROPERTY(QString iconGlyph READ iconGlyph NOTIFY isErrorChanged)
    Q_PROPERTY(QColor iconColor READ iconColor NOTIFY isErrorChanged)
    Q_PROPERTY(QString iconFontFamily READ iconFontFamily CONSTANT)
    Q_PROPERTY(double iconPixelSize READ iconPixelSize CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(int textPixelSize READ textPixelSize CONSTANT)
    Q_PROPERTY(QColor textColor READ textColor CONSTANT)
    Q_PROPERTY(double spacing READ spacing CONSTANT)
    Q_PROPERTY(double horizontalPadding READ horizontalPadding CONSTANT)
    Q_PROPERTY(double verticalPadding READ verticalPadding CONSTANT)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor CONSTANT)
    Q_PROPERTY(QColor borderColor READ borderColor CONSTANT)
    Q_PROPERTY(double borderWidth READ borderWidth CONSTANT)
    Q_PROPERTY(QColor shadowColor READ shadowColor CONSTANT)
    Q_PROPERTY(double shadowRadius READ shadowRadius CONSTANT)
    Q_PROPERTY(double shadowOffsetY READ shadowOffsetY CONSTANT)

public:
    explicit KestToastBannerPresenter(QObject* parent = nullptr);

    bool isError() const { return isError_; }
    void setIsError(bool isError);
    // This getter and the next two notify through `isErrorChanged` alone. If one came to depend on
    // other state, that state would have to emit the same signal, or bindings would keep the old
    // value.
    QString iconSymbolName() const;
    QString iconGlyph() const;
    QColor iconColor() const;
    // A CONSTANT property must return the same value for the life of the object, since a binding
    // has no signal to re-read it by.
    QString iconFontFamily() const;
    double iconPixelSize() const;
    QString fontFamily() const;
    int textPixelSize() const;
    QColor textColor() const { return Qt::white; }
    double spacing() const;
    double horizontalPadding() const;
    double verticalPadding() const;
    QColor backgroundColor() const;
    QColor borderColor() const;
    double borderWidth() const;
    QColor shadowColor() const;
    double shadowRadius() const;
    double shadowOffsetY() const;

Q_SIGNALS:
    void isErrorChanged();

private:
    // A new presenter is in the non-error state until the host sets it.
    bool isError_ = false;
};
