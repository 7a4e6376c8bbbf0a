#pragma once
// The brand mark in QML (`BrandMarkCanvas`): paints `KestBrandMark::render` for its properties and
// sizes itself to the mark's layout. Members' emblems come from one lookup that the program sets
// once at start-up (the emblem renderer); without it no member is known, so `currentApp` shows
// the suite mark alone and `app` shows no emblem. Main thread only.
#include "KestKit/Design/KestGlassComponents.h"

#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>
#include <QVariant>
#include <functional>

// The emblem source of a roster member by raw name; an empty name asks for the running program.
// Returns an empty source for a name that is no member.
using KestEmblemLookup = std::function<KestEmblemSource(const QString& member)>;

class KestBrandMarkItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(BrandMarkCanvas)

public:
    enum Style { App, CurrentApp, KestrolSuite };
    Q_ENUM(Style)

private:
    Q_PROPERTY(double markSize READ markSize WRITE setMarkSize NOTIFY markChanged)
    Q_PROPERTY(Style style READ style WRITE setStyle NOTIFY markChanged)
    Q_PROPERTY(QString member READ member WRITE setMember NOTIFY markChanged)
    // undefined (the default): lockup from 18 up; true or false: as given.
    Q_PROPERTY(QVariant showSuiteMark READ showSuiteMark WRITE setShowSuiteMark NOTIFY markChanged)
    Q_PROPERTY(bool rendersSuiteLockup READ rendersSuiteLockup NOTIFY markChanged)

public:
    explicit KestBrandMarkItem(QQuickItem* parent = nullptr);

    static void setEmblemLookup(KestEmblemLookup lookup);

    double markSize() const { return markSize_; }
    void setMarkSize(double size);
    Style style() const { return style_; }
    void setStyle(Style style);
    QString member() const { return member_; }
    void setMember(const QString& member);
    QVariant showSuiteMark() const;
    void setShowSuiteMark(const QVariant& value);
    bool rendersSuiteLockup() const;

    KestBrandMark mark() const;
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void markChanged();

private:
    void refresh();

    double markSize_ = 24;
    Style style_ = CurrentApp;
    QString member_;
    std::optional<bool> showSuiteMark_;
};
