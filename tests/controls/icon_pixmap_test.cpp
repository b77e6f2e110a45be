// Material icons drawn once per name, size and colour: a screen that redraws
// gets the same picture back, and no other icon's.

#include "controls_fixture.h"

#include "ui/common/trevko_theme.h"

#include <QImage>

namespace {

// The colour of the most opaque pixel: where the glyph is drawn.
QColor inkOf(const QPixmap &pm)
{
    const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    QColor best(Qt::transparent);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y).alpha() > best.alpha()) best = img.pixelColor(x, y);
    return best;
}

} // namespace

TEST_F(ControlsTest, IconPixmapsAreKeptPerNameSizeAndColour)
{
    const QPixmap first = trevko::iconPixmap(QStringLiteral("search"), 24, Qt::red);
    ASSERT_FALSE(first.isNull());
    ASSERT_GT(inkOf(first).alpha(), 200) << "the icon font draws nothing here";
    EXPECT_EQ(trevko::iconPixmap(QStringLiteral("search"), 24, Qt::red).cacheKey(), first.cacheKey());

    struct Case {
        const char *name;
        int px;
        QColor colour;
    };
    const Case others[] = {
        {"search", 24, Qt::blue}, // another colour
        {"search", 18, Qt::red},  // another size
        {"close", 24, Qt::red},   // another icon
    };
    for (const Case &c : others) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.px));
        const QPixmap pm = trevko::iconPixmap(QString::fromLatin1(c.name), c.px, c.colour);
        EXPECT_NE(pm.cacheKey(), first.cacheKey());
        EXPECT_EQ(pm.size(), QSize(c.px, c.px) * pm.devicePixelRatio());
        const QColor ink = inkOf(pm);
        EXPECT_EQ(ink.rgb(), c.colour.rgb());
        if (c.px == 24 && c.colour == QColor(Qt::red)) EXPECT_NE(pm.toImage(), first.toImage());
    }
}

TEST_F(ControlsTest, FontWarmUpEndsAndLeavesTextAsItWas)
{
    const QFont f = trevko::font(14, QFont::Bold);
    const int before = QFontMetrics(f).horizontalAdvance(QStringLiteral("Total 120.00"));
    int turns = 0;
    while (trevko::warmNextFont()) ASSERT_LT(++turns, 1000) << "the warm-up never ends";
    EXPECT_FALSE(trevko::warmNextFont());
    EXPECT_EQ(QFontMetrics(f).horizontalAdvance(QStringLiteral("Total 120.00")), before);
}
