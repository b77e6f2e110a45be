/*
 * Measures contrast on rendered pixels instead of trusting palettes or style sheets. The window is
 * rendered once, each visible widget is cut down to a box in that picture, and the box is turned
 * into a Reading. Texts go through readOwnText first and fall back to readBox; icons and marks use
 * readBox alone. The filters then work on finished readings, and expectScreensReadInBothThemes
 * joins it all, reading the light theme first because the dark results are judged against it.
 */
#include "support/text_contrast.h"

#include "helper/color_helper.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <map>
#include <cmath>

namespace textcontrast {

double luminance(QColor c)
{
    // Undoes the sRGB curve for one channel from 0 to 1; the dark end is a straight line, the rest
    // a power curve. The weights below add up to 1, so white gives 1 and black 0.
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

double ratio(QColor a, QColor b)
{
    // The order of the arguments does not matter. Black and white give 1.05 / 0.05 = 21; two equal
    // colours give 1.
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

// The text a widget shows, empty for none.
QString shownText(const QWidget *w)
{
    if (const auto *l = qobject_cast<const QLabel *>(w)) {
        // A label with a picture counts as having no text here; readIcons takes it up.
        if (!l->pixmap().isNull()) return {};
        // Markup is laid out first, so that tags are not reported as text and a label holding
        // nothing but tags counts as empty.
        if (Qt::mightBeRichText(l->text()) && l->textFormat() != Qt::PlainText) {
            QTextDocument doc;
            doc.setHtml(l->text());
            return doc.toPlainText().trimmed();
        }
        return l->text().trimmed();
    }
    if (const auto *b = qobject_cast<const QAbstractButton *>(w)) return b->text().trimmed();
    // An empty field shows its placeholder, so that is the text to be judged.
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return (e->text().isEmpty() ? e->placeholderText() : e->text()).trimmed();
    return {};
}

QString path(const QWidget *w, const QWidget *window)
{
    QStringList names;
    // Ancestors without an object name are left out, so a path such as "form/total" may skip
    // levels and two widgets can share one. With no name at all the class name stands in.
    for (const QWidget *p = w; p && p != window; p = p->parentWidget())
        if (!p->objectName().isEmpty()) names.prepend(p->objectName());
    if (names.isEmpty()) names << QString::fromLatin1(w->metaObject()->className());
    return names.join(QLatin1Char('/'));
}

} // namespace

namespace {

// What a box of the render shows: the colour most of it has is what lies
// behind, and among the pixels that differ from it, one near the far end
// (the cores of the strokes), not the single farthest (a stray pixel of a
// border), is what is drawn on it.
void readBox(const QImage &img, const QRect &box, Reading &reading)
{
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) ++counts[img.pixel(x, y)];
    QRgb behind = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            behind = it.key();
        }
    std::vector<double> ratios;
    std::vector<QRgb> colours;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double r = ratio(QColor(it.key()), QColor(behind));
        // Shades this close to the background are dropped, so that a faint gradient does not fill
        // the ranking and push the real strokes down.
        if (r < 1.05) continue;
        // One entry for each pixel, not for each colour, so the rank taken below depends on how
        // much area a colour covers.
        for (int i = 0; i < it.value(); ++i) {
            ratios.push_back(r);
            colours.push_back(it.key());
        }
    }
    reading.behind = QColor(behind);
    // Nothing stands out from the background: the reading gets the lowest possible ratio, so text
    // that cannot be seen falls below any minimum above 1 instead of going missing.
    if (ratios.empty()) {
        reading.textColour = reading.behind;
        reading.ratio = 1;
        return;
    }
    std::vector<size_t> order(ratios.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ratios[a] > ratios[b]; });
    // Skips the strongest twentieth of the pixels: of 200, index 10 is taken, the eleventh
    // highest. With fewer than 20 pixels the index is 0, the highest itself.
    const size_t pick = order[std::min(order.size() - 1, order.size() / 20)];
    reading.ratio = ratios[pick];
    reading.textColour = QColor(colours[pick]);
}

QImage renderOf(QWidget *window)
{
    // One image pixel stands for one unit of window coordinates, so widget boxes can index the
    // picture directly.
    QImage img(window->size(), QImage::Format_RGB32);
    img.fill(Qt::magenta); // shows where nothing was painted
    window->render(&img);
    return img;
}

// The widget's box in the render, or an empty one when too little shows.
QRect boxOf(QWidget *w, QWidget *window, const QImage &img)
{
    // The region leaves out what the parents clip. It is in the widget's own coordinates, hence
    // the shift into the window's before it is cut to the picture.
    const QRegion seen = w->visibleRegion();
    if (seen.isEmpty()) return {};
    const QRect box = seen.boundingRect().translated(w->mapTo(window, QPoint())).intersected(img.rect());
    if (box.width() < 2 || box.height() < 2) return {};
    return box;
}

// A label's or a button's text alone: the pixels of its box that change when
// it draws no text, each read against what lies there without it (a button's
// gradient or frame is then not taken for its text). False when nothing
// changes (a widget that paints a text of its own).
bool readOwnText(QWidget *window, QWidget *w, const QImage &img, const QRect &box, Reading &reading)
{
    auto *label = qobject_cast<QLabel *>(w);
    auto *button = qobject_cast<QAbstractButton *>(w);
    // Line edits end here and are read by readBox.
    if (!label && !button) return false;
    QImage bare(box.size(), QImage::Format_RGB32);
    bare.fill(Qt::magenta);
    {
        // The text is taken away for one render only; with signals blocked, nothing connected to
        // the widget reacts to the change or to the text coming back.
        const QSignalBlocker quiet(w);
        const QString text = label ? label->text() : button->text();
        label ? label->setText(QString()) : button->setText(QString());
        // The box is drawn at the origin of the small image, so its pixel (x, y) matches
        // (box.left() + x, box.top() + y) in the full render.
        window->render(&bare, QPoint(), QRegion(box));
        label ? label->setText(text) : button->setText(text);
    }
    std::vector<double> ratios;
    std::vector<std::pair<QRgb, QRgb>> pairs; // drawn, beneath
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x) {
            const QRgb drawn = img.pixel(box.left() + x, box.top() + y), beneath = bare.pixel(x, y);
            // An unchanged pixel is not part of the text, whatever its colour.
            if (drawn == beneath) continue;
            ratios.push_back(ratio(QColor(drawn), QColor(beneath)));
            pairs.emplace_back(drawn, beneath);
        }
    if (ratios.empty()) return false;
    std::vector<size_t> order(ratios.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ratios[a] > ratios[b]; });
    // The same pick as in readBox: a twentieth down from the strongest. Sorting indices keeps each
    // ratio tied to its pair of colours.
    const size_t pick = order[std::min(order.size() - 1, order.size() / 20)];
    reading.ratio = ratios[pick];
    reading.textColour = QColor(pairs[pick].first);
    reading.behind = QColor(pairs[pick].second);
    return true;
}

} // namespace

std::vector<Reading> readTexts(QWidget *window)
{
    std::vector<Reading> out;
    if (!window || window->size().isEmpty()) return out;
    // Rendered before the loop, so the texts that readOwnText blanks for a moment never show in
    // this picture.
    const QImage img = renderOf(window);
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Disabled widgets are left out, so greyed text is not held to the bar.
        if (!w->isVisible() || !w->isEnabled()) continue;
        const QString text = shownText(w);
        if (text.isEmpty()) continue;
        // Drawn in a transparent colour: there to be found, not read.
        if (w->palette().color(w->foregroundRole()).alpha() == 0) continue;
        QRect box = boxOf(w, window, img);
        // A field's frame is not its text: read inside it.
        if (const auto *e = qobject_cast<const QLineEdit *>(w); e && e->hasFrame() && box.width() > 12 && box.height() > 12)
            box = box.adjusted(3, 3, -3, -3);
        if (box.isEmpty()) continue;
        Reading reading;
        reading.where = path(w, window);
        reading.text = text;
        // Order matters: readBox is the fallback for widgets whose text cannot be taken away or
        // whose pixels did not change without it.
        if (!readOwnText(window, w, img, box, reading)) readBox(img, box, reading);
        out.push_back(reading);
    }
    return out;
}

std::vector<Reading> readIcons(QWidget *window)
{
    std::vector<Reading> out;
    if (!window || window->size().isEmpty()) return out;
    const QImage img = renderOf(window);
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || !w->isEnabled()) continue;
        QString what;
        if (const auto *b = qobject_cast<const QAbstractButton *>(w)) {
            // A button with both icon and text is left to readTexts; its icon is not read
            // separately.
            if (b->icon().isNull() || !b->text().trimmed().isEmpty()) continue;
            what = b->toolTip().isEmpty() ? QStringLiteral("(icon)") : b->toolTip();
        } else if (const auto *l = qobject_cast<const QLabel *>(w)) {
            if (l->pixmap().isNull()) continue;
            what = QStringLiteral("(picture)");
        } else {
            continue;
        }
        const QRect box = boxOf(w, window, img);
        if (box.isEmpty()) continue;
        Reading reading;
        reading.where = path(w, window);
        reading.text = what;
        readBox(img, box, reading);
        out.push_back(reading);
    }
    return out;
}

std::vector<Reading> readMarks(QWidget *window, const std::vector<QWidget *> &marks)
{
    std::vector<Reading> out;
    if (!window || window->size().isEmpty()) return out;
    const QImage img = renderOf(window);
    for (QWidget *w : marks) {
        // Null entries and hidden marks are passed over without a reading, so a caller that needs
        // all its marks must check the count. Disabled marks are read, unlike texts and icons.
        if (!w || !w->isVisible()) continue;
        const QRect box = boxOf(w, window, img);
        if (box.isEmpty()) continue;
        Reading reading;
        reading.where = path(w, window);
        reading.text = QStringLiteral("(mark)");
        readBox(img, box, reading);
        out.push_back(reading);
    }
    return out;
}

std::vector<Reading> iconsBelow(QWidget *window, double minimum)
{
    std::vector<Reading> out;
    for (const Reading &r : readIcons(window))
        if (r.ratio < minimum) out.push_back(r);
    return out;
}

std::vector<Reading> below(QWidget *window, double minimum)
{
    std::vector<Reading> out;
    for (const Reading &r : readTexts(window))
        if (r.ratio < minimum) out.push_back(r);
    return out;
}

std::vector<Reading> darkOnly(const std::vector<Reading> &dark, const std::vector<Reading> &light, double minimum)
{
    std::vector<Reading> out;
    for (const Reading &r : dark) {
        if (r.ratio >= minimum) continue;
        // All four must agree for a pair to count as fixed. White on the same red at 3.9 in both
        // themes is dropped; if only the background differs, the reading stays. A dark reading
        // with no light counterpart stays too.
        const bool fixed = std::any_of(light.begin(), light.end(), [&](const Reading &l) {
            return l.where == r.where && l.text == r.text && l.textColour == r.textColour && l.behind == r.behind;
        });
        if (!fixed) out.push_back(r);
    }
    return out;
}

QString describe(const std::vector<Reading> &readings)
{
    QStringList lines;
    for (const Reading &r : readings)
        lines << QStringLiteral("%1 \"%2\": %3 on %4, %5:1")
                     .arg(r.where, r.text.left(40), r.textColour.name(), r.behind.name())
                     .arg(r.ratio, 0, 'f', 2);
    return lines.join(QLatin1Char('\n'));
}

void expectScreensReadInBothThemes(const std::vector<Screen> &screens, size_t texts,
                                   const std::function<void(QWidget *, const QString &)> &shot)
{
    // Texts first, icons second, kept by screen name from the light pass for the dark one; two
    // screens with one name would overwrite each other's readings.
    std::map<std::string, std::pair<std::vector<Reading>, std::vector<Reading>>> light;
    // Light has to come first: the dark pass looks its readings up.
    for (const bool dark : {false, true}) {
        ColorHelper::applyTheme(dark ? ColorHelper::buildDarkTheme() : ColorHelper::buildLightTheme());
        for (const Screen &c : screens) {
            SCOPED_TRACE(std::string(c.name) + (dark ? " dark" : " light"));
            // Opened again in each pass, after the theme has been applied.
            QWidget *s = c.open();
            if (!s) {
                // Noted as a failure, but the remaining screens are still read.
                ADD_FAILURE() << "not opened";
                continue;
            }
            // Lets events already queued, such as layout requests, run before the picture is
            // taken.
            QCoreApplication::processEvents();
            shot(s, QStringLiteral("%1_%2").arg(QString::fromLatin1(c.name), dark ? "dark" : "light"));
            if (!dark) {
                light[c.name] = {readTexts(s), readIcons(s)};
            } else {
                const std::vector<Reading> read = readTexts(s);
                // Without this count a screen that came up blank would pass, since it has no low
                // readings.
                EXPECT_GE(read.size(), texts);
                // A pair of colours the same in both themes (white on a red
                // button) is a fixed colour, not the dark theme's.
                const std::vector<Reading> low = darkOnly(read, light[c.name].first, 4.5);
                EXPECT_TRUE(low.empty()) << describe(low).toStdString();
                // Icons have no least count: a screen without any passes this check.
                const std::vector<Reading> dim = darkOnly(readIcons(s), light[c.name].second, 3.0);
                EXPECT_TRUE(dim.empty()) << describe(dim).toStdString();
            }
            // Only hidden; the screen is not deleted here.
            s->hide();
        }
    }
    // The failures above do not return from the function, so the light theme is put back for later
    // tests even when a screen fails.
    ColorHelper::applyTheme(ColorHelper::buildLightTheme());
}

} // namespace textcontrast
