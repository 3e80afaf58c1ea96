#include "normrate/FormMetrics.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace normrate {

namespace {

constexpr double kDesignDpi = 120.0;

double screenDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

QFont plainFont(const QString& family, int pixelSize, bool bold, bool italic)
{
    QFont font;
    font.setFamilies({family, QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, pixelSize));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setUnderline(false);
    return font;
}

struct Substitute {
    int stretch = QFont::Unstretched;
    double factor = 1.0;
};

// The layouts were measured in the named faces, which are narrow. Where another
// face stands in for one, a condensed cut is preferred and the size is reduced
// until a designed text again fits its designed width, so that labels keep to
// their places instead of running into their neighbours.
Substitute substituteFor(const QString& family)
{
    static QHash<QString, Substitute> cache;
    if (const auto it = cache.constFind(family); it != cache.constEnd())
        return *it;

    const bool arial = family == QLatin1String("Arial");
    const QString sample = arial ? QStringLiteral("Normaris") : QStringLiteral("Fluidgruppe: ");
    const int height = arial ? 23 : 15;
    const double designWidth = arial ? 100 : 81;

    Substitute substitute;
    QFont font = plainFont(family, scaled(height), arial, arial);
    if (QFontInfo(font).family().compare(family, Qt::CaseInsensitive) != 0) {
        substitute.stretch = QFont::SemiCondensed;
        font.setStretch(substitute.stretch);
        const double wanted = designWidth * scaled(height) / height;
        const double actual = QFontMetricsF(font).horizontalAdvance(sample);
        if (actual > wanted)
            substitute.factor = wanted / actual;
    }
    cache.insert(family, substitute);
    return substitute;
}

}  // namespace

int scaled(int designPixels)
{
    return static_cast<int>(std::lround(designPixels * screenDpi() / kDesignDpi));
}

QRect scaledRect(int left, int top, int width, int height)
{
    return QRect(scaled(left), scaled(top), scaled(width), scaled(height));
}

QFont designFont(int characterHeight, bool bold, bool italic, const QString& family)
{
    const Substitute substitute = substituteFor(family);
    QFont font = plainFont(family, static_cast<int>(std::lround(scaled(characterHeight) * substitute.factor)), bold,
                           italic);
    font.setStretch(substitute.stretch);
    return font;
}

void placeAt(QWidget* widget, int left, int top)
{
    widget->move(scaled(left), scaled(top));
}

}  // namespace normrate
