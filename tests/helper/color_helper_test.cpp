// Colours, themes, dialog widths and themed images.

#include "helper/color_helper.h"
#include "helper/dimen_helper.h"
#include "helper/themed_assets.h"
#include "support/test_env.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Sets the palette of one widget and leaves the application alone. That is enough for the helpers
// that take a widget, which give their dark answers below with neither font nor style sheet
// applied.
void useTheme(QWidget &w, const AppTheme &t) { w.setPalette(t.palette); }

TEST(ColorHelper, ConvertStringToColor)
{
    struct Case { const char *text; std::optional<quint32> argb; };
    // Leading # signs are dropped, then the length decides: six digits get full alpha, so 4CAF50
    // becomes FF4CAF50, and eight are read with alpha first. Other lengths give no value. That
    // differs from #00000000, which is a real, fully transparent colour.
    const Case cases[] = {
        {"#4CAF50", 0xFF4CAF50u}, {"80FF0000", 0x80FF0000u}, {"##0A0B0C", 0xFF0A0B0Cu}, {"#ffffff", 0xFFFFFFFFu},
        {"#00000000", 0x00000000u}, {"#FFF", std::nullopt}, {"", std::nullopt}, {"#123456789", std::nullopt},
    };
    for (const Case &c : cases) {
        auto got = ColorHelper::convertStringToColor(c.text);
        // ASSERT stops here on a mismatch, so the expected value is only read below when there is
        // one.
        ASSERT_EQ(got.has_value(), c.argb.has_value()) << c.text;
        if (got) { EXPECT_EQ(got->rgba(), *c.argb) << c.text; }
    }
    // These have an accepted length but hold something other than hex digits, which is an error
    // and not "no colour". A lenient number reader such as strtoul would take the 0x prefix and
    // the plus sign.
    for (const char *bad : {"#0A0B0G", "0x0A0B0C", "+1234567", "#12 456"})
        EXPECT_THROW(ColorHelper::convertStringToColor(bad), std::invalid_argument) << bad;
}

TEST(ColorHelper, AlphaIsKeptInPaletteColours)
{
    // Alpha is the top byte: 0x17 is 23 of 255, about 9 percent. If it were dropped, the divider
    // would be drawn solid.
    EXPECT_EQ(ColorHelper::BASEDIVIDERCLR().rgba(), 0x17063970u);
    EXPECT_EQ(ColorHelper::BLACKBGCLR().alpha(), 0x05);
    EXPECT_EQ(ColorHelper::LIGHTSKYBLUE().rgba(), 0x8087CEFAu);
}

TEST(ColorHelper, ItemAndStatusColours)
{
    struct Case { int pos; quint32 argb; };
    // Colours repeat every ten positions, below zero too: 0, 10 and -10 agree, and so do 9 and -1.
    // C++ gives -13 % 10 as -3, which has to be shifted to 7 before it can pick a colour.
    for (const Case &c : {Case{13, 0xFF3F51B5}, Case{0, 0xFF4CAF50}, Case{9, 0xFF512DA8}, Case{10, 0xFF4CAF50},
                          Case{-1, 0xFF512DA8}, Case{-10, 0xFF4CAF50}, Case{-13, 0xFF009688}})
        EXPECT_EQ(ColorHelper::itemColor(c.pos, "multi").rgba(), c.argb) << c.pos;

    QWidget light, dark;
    useTheme(light, ColorHelper::buildLightTheme());
    useTheme(dark, ColorHelper::buildDarkTheme());
    // Without a widget to ask, the single colour is the light theme's.
    EXPECT_EQ(ColorHelper::itemColor(13, "singlecolor").rgba(), 0xFF2D2D2Du);
    EXPECT_EQ(ColorHelper::itemColor(13, "singlecolor", &light).rgba(), 0xFF2D2D2Du);
    EXPECT_EQ(ColorHelper::itemColor(13, "singlecolor", &dark).rgba(), 0xFFD4D4D4u);
    // An unknown style name does not get the single colour, so the dark theme has no effect on the
    // result here.
    EXPECT_EQ(ColorHelper::itemColor(2, "anything", &dark).rgba(), 0xFF795548u);

    struct S { const char *code; quint32 argb; };
    // Codes are compared as text: "07" is not "7" and gets the same colour as "1", as do the empty
    // and the unlisted code.
    for (const S &s : {S{"1", 0xFF0099CC}, S{"2", 0xFF669900}, S{"3", 0xFF669900}, S{"4", 0xFFCC0000},
                       S{"5", 0xFF008FA3}, S{"6", 0xFFFF8800}, S{"7", 0xFF009688}, S{"9", 0xFF0099CC},
                       S{"", 0xFF0099CC}, S{"07", 0xFF0099CC}})
        EXPECT_EQ(ColorHelper::statusColor(s.code).rgba(), s.argb) << s.code;

    EXPECT_EQ(ColorHelper::bgClr(&light).rgba(), 0xFFEDF3F9u);
    EXPECT_EQ(ColorHelper::bgClr(&dark).rgba(), 0xFF0F0F10u);
    EXPECT_EQ(ColorHelper::txtClr(&light).rgba(), 0xFF000000u);
    EXPECT_EQ(ColorHelper::txtClr(&dark).rgba(), 0xFFFFFFFFu);
}

TEST(ColorHelper, ThemesApplyToRealWidgets)
{
    const AppTheme light = ColorHelper::buildLightTheme();
    const AppTheme dark = ColorHelper::buildDarkTheme();
    EXPECT_FALSE(light.dark);
    EXPECT_TRUE(dark.dark);
    EXPECT_EQ(light.palette.color(QPalette::Window).rgba(), 0xFFEBF7F5u);
    EXPECT_EQ(dark.palette.color(QPalette::Window).rgba(), 0xFF000000u);
    EXPECT_EQ(light.palette.color(QPalette::Text).rgba(), 0xFF212121u);
    EXPECT_EQ(dark.palette.color(QPalette::Base).rgba(), 0xFF1E1E1Eu);
    EXPECT_EQ(light.font.family(), "Oxygen");
    EXPECT_FALSE(dark.splash.has_value());
    EXPECT_EQ(light.secondary.rgba(), 0xFF063970u);
    EXPECT_EQ(dark.secondary.rgba(), 0xFF0099CCu);

    // The style sheet parses and colours a real app bar and dialog.
    const QPalette savedPalette = QApplication::palette();
    // applyTheme() changes the whole application, so palette and font are kept here and put back
    // at the end; otherwise later tests would run in the dark theme.
    const QFont savedFont = QApplication::font();
    ColorHelper::applyTheme(dark);
    QWidget bar;
    bar.setObjectName("appBar");
    // Lets a plain QWidget paint a background that comes from a style sheet.
    bar.setAttribute(Qt::WA_StyledBackground);
    bar.resize(40, 20);
    // grab() renders the widget without showing it. The pixel checked next is the middle of the 40
    // by 20 bar, away from any border.
    const QImage shot = bar.grab().toImage();
    EXPECT_EQ(shot.pixelColor(20, 10).rgb(), ColorHelper::BASECLR().rgb());
    EXPECT_TRUE(ColorHelper::isDark(&bar));
    qApp->setStyleSheet(QString());
    QApplication::setPalette(savedPalette);
    QApplication::setFont(savedFont);
}

TEST(DimenHelper, WidthsFollowOrientation)
{
    QWidget wide, tall, square, small, notSmall;
    wide.resize(1280, 720);
    tall.resize(720, 1280);
    square.resize(800, 800);
    small.resize(599, 1000);
    notSmall.resize(600, 1000);
    // Declared after its parent so that it is destroyed first. The other way round, the parent
    // would try to delete a child that lives on the stack.
    QWidget inner(&wide);
    inner.resize(10, 10);
    // Wide windows give 50 percent of their width, or 70 with "max": 640 and 896 of 1280. Tall
    // ones give 60 and 90: 432 and 648 of 720. A square counts as tall, hence 480 of 800.
    EXPECT_DOUBLE_EQ(DimenHelper::contextBoxWidth(&wide, ""), 640);
    EXPECT_DOUBLE_EQ(DimenHelper::contextBoxWidth(&wide, "max"), 896);
    EXPECT_DOUBLE_EQ(DimenHelper::contextBoxWidth(&inner, "max"), 896); // the window counts
    EXPECT_DOUBLE_EQ(DimenHelper::contextBoxWidth(&tall, ""), 432);
    EXPECT_DOUBLE_EQ(DimenHelper::contextBoxWidth(&tall, "max"), 648);
    // The minimum has shares of its own: the full width for the square window, 60 percent for the
    // wide one (768 of 1280).
    EXPECT_DOUBLE_EQ(DimenHelper::minDialogWidth(&square), 800);
    EXPECT_DOUBLE_EQ(DimenHelper::minDialogWidth(&wide), 768);
    EXPECT_DOUBLE_EQ(DimenHelper::contextBoxWidth(&square, ""), 480);
    // 600 is the first width that no longer counts as mobile.
    EXPECT_TRUE(DimenHelper::isMobile(&small));
    EXPECT_FALSE(DimenHelper::isMobile(&notSmall));
}

TEST(ThemedAssets, PathsFollowTheThemeAndExist)
{
    QWidget light, dark;
    useTheme(light, ColorHelper::buildLightTheme());
    useTheme(dark, ColorHelper::buildDarkTheme());
    EXPECT_EQ(ThemedAssets::logoHorizontalFor(&light), ":/images/ui/logo_horizontal.png");
    EXPECT_EQ(ThemedAssets::logoHorizontalFor(&dark), ":/images/ui/logo_horizontal_white.png");
    EXPECT_EQ(ThemedAssets::zqBannerFor(&light), ":/images/zqbanner.png");
    EXPECT_EQ(ThemedAssets::zqBannerFor(&dark), ":/images/zqbanner_white.png");
    for (const QWidget *w : {static_cast<const QWidget *>(&light), static_cast<const QWidget *>(&dark)}) {
        for (const QString &path : {ThemedAssets::logoHorizontalFor(w), ThemedAssets::zqBannerFor(w)}) {
            // A path that is missing from the resources, or a file that cannot be decoded, gives a
            // null image, so this catches a renamed picture that the text comparisons above would
            // let through.
            QImage img(path);
            EXPECT_FALSE(img.isNull()) << path.toStdString();
        }
    }
}

} // namespace
