/*
 * Edits a working copy of the label format, m_format, through a form that is rebuilt after each
 * change. The constructor builds the app bar and the scroll area, then _load() fills m_format and
 * redraw() draws the form from it. The handlers of the format controls change m_format and call
 * redraw(), which replaces the whole form, so no control has to be kept in step with another by
 * hand. _save() writes the copy back and closes the screen.
 */
#include "screens/labels/barcode_format_config_screen.h"

#include "apis/api_response.h"
#include "helper/app_localizations.h"
#include "labels/barcode_print.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_theme.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

using namespace labelRules;

namespace {

// Runs during static initialisation, which registers the route without a call from elsewhere; the
// bool exists only to carry that call.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("BarcodeFormatConfigScreen"),
                                   [](const RouteTarget &) { return std::make_unique<BarcodeFormatConfigScreen>(); });
    return true;
}();

QString tx(const char *key) { return AppLocalizations::instance().translate(QString::fromLatin1(key)); }

QPushButton *textButton(const QString &name, const QString &text, const QString &css, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(css);
    return b;
}

} // namespace

// Each key is at once the chip's caption, part of its object name and the value put into
// paperSize, so renaming one breaks the match with formats saved earlier. The list is static,
// which keeps the returned reference valid.
const QStringList &BarcodeFormatConfigScreen::paperSizes()
{
    static const QStringList k{"25 x 25", "34 x 25", "50 x 25", "50 x 38",  "50 x 50",
                               "75 x 25", "75 x 50", "100 x 50", "100 x 75", "prn"};
    return k;
}

BarcodeFormatConfigScreen::BarcodeFormatConfigScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BarcodeFormatConfigScreen"));
    // A plain QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#BarcodeFormatConfigScreen { background: %1; }").arg(trevko::css(trevko::theme().pageBg)));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    QPushButton *save = textButton(QStringLiteral("appBarSave"), tx("btn_save"),
                                   QStringLiteral("QPushButton { color: white; background: transparent; border: none;"
                                                  " font-size: 15px; font-weight: 700; padding: 4px 12px; }"),
                                   this);
    connect(save, &QPushButton::clicked, this, [this] { _save(); });
    col->addWidget(trevkoAppBar::trevkoAP2(tx("barcode_print"), this, {save}));
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *inner = new QWidget;
    m_area = new QVBoxLayout(inner);
    m_area->setContentsMargins(14, 12, 14, 14);
    scroll->setWidget(inner);
    col->addWidget(scroll, 1);
    // Needs m_area, because _load() ends in redraw(), which adds the form to that layout.
    _load();
}

void BarcodeFormatConfigScreen::_load()
{
    // Replaces m_format as a whole, so a later call drops edits that were not saved.
    m_format = BarcodeFormat::load(true);
    redraw();
}

void BarcodeFormatConfigScreen::_save()
{
    try {
        // A failure returns before the message and the pop, so the edits remain in m_format and
        // can be saved again.
        m_format.save();
    } catch (const std::exception &e) {
        // The form stays open; nothing is said.
        qWarning().noquote() << "barcode format not saved:" << e.what();
        return;
    }
    ApiResponse().showMsg(this, tx("update_success_msg"));
    trevkoNav::pop(this, QVariant(QStringLiteral("saved")));
}

QWidget *BarcodeFormatConfigScreen::_card(const QString &title, QWidget *body)
{
    auto *f = new QFrame;
    f->setObjectName(QStringLiteral("card"));
    f->setAttribute(Qt::WA_StyledBackground);
    f->setStyleSheet(QStringLiteral("#card { background: %1; border-radius: 12px; }").arg(trevko::css(trevko::theme().surface)));
    auto *c = new QVBoxLayout(f);
    c->setContentsMargins(14, 12, 14, 12);
    c->setSpacing(8);
    auto *t = new QLabel(title, f);
    t->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 700;").arg(trevko::css(trevko::theme().onSurface)));
    c->addWidget(t);
    // The card takes over the body, whatever parent it came with, so deleting the card deletes
    // both.
    body->setParent(f);
    c->addWidget(body);
    return f;
}

QWidget *BarcodeFormatConfigScreen::_fieldToggle(const QString &title, Tick tick)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("toggle_") + tickKey(QStringLiteral("bc_chk_"), tick));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    h->addWidget(new QLabel(title, row), 1);
    // The value is stored before redraw(), because the new switch takes its position from
    // m_format.ticks and not from the old switch.
    TrevkoSwitch *sw = trevkoCustom::trevkoSwitch(m_format.ticks[tick], [this, tick](bool on) {
        m_format.ticks[tick] = on;
        redraw();
    });
    sw->setObjectName(QStringLiteral("switch"));
    sw->setParent(row);
    h->addWidget(sw);
    return row;
}

void BarcodeFormatConfigScreen::redraw()
{
    // redraw() is called from handlers of widgets inside the old page, so deleting that page on
    // the spot would destroy the sender while its signal is still being handled. Removing the
    // parent takes the page out of m_area at once, and deleteLater() frees it when control is back
    // in the event loop. On the first call m_shown is null and there is nothing to remove.
    if (m_shown) {
        m_shown->hide();
        m_shown->setParent(nullptr);
        m_shown->deleteLater();
    }
    auto *page = new QWidget(m_area->parentWidget());
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    // Places five chips to a row: index 7 goes to row 1, column 2, so the ten paper sizes fill two
    // rows.
    const auto chipRow = [&](const QList<QWidget *> &chips) {
        auto *w = new QWidget;
        auto *g = new QGridLayout(w);
        g->setContentsMargins(0, 0, 0, 0);
        g->setSpacing(8);
        for (int i = 0; i < chips.size(); ++i) {
            chips[i]->setParent(w);
            g->addWidget(chips[i], i / 5, i % 5);
        }
        return w;
    };
    // Chips start as children of page; chipRow, or the loop for the columns, then moves them to
    // their real holder.
    const auto chip = [&](const QString &name, const QString &label, bool on, std::function<void()> tap) {
        QWidget *c = trevkoCustom::trevkoChip1(page, on, label, std::move(tap), true);
        c->setObjectName(name);
        return static_cast<QWidget *>(c);
    };

    auto *add = textButton(QStringLiteral("addPrinter"), tx("add_printer"),
                           QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1;"
                                          " border-radius: 8px; font-size: 14px; font-weight: 600; padding: 8px; }")
                               .arg(trevko::css(trevko::baseColor())),
                           page);
    add->setIcon(trevko::icon(QStringLiteral("print"), 20, trevko::baseColor()));
    connect(add, &QPushButton::clicked, this, [this]() -> void {
        QPointer<BarcodeFormatConfigScreen> self(this);
        // The pointer is a parameter and not a capture on purpose. Parameters are copied into the
        // coroutine frame, whereas captures live in the lambda object, which is gone once this
        // click handler returns, while the printer page may still be open.
        auto open = [](QPointer<BarcodeFormatConfigScreen> s) -> QCoro::Task<void> {
            if (!s) co_return;
            const DialogResult r = co_await trevkoNav::openRoute(s, QStringLiteral("PrinterScreen"), QVariant(QStringLiteral("barcode")));
            (void)r;
        };
        open(self);
    });
    col->addWidget(_card(tx("barcode_printer"), add));

    QList<QWidget *> sizes;
    for (const QString &k : paperSizes())
        sizes << chip(QStringLiteral("size_") + k, k, k == m_format.paperSize, [this, k] {
            // With three columns set and a size that does not allow them, the count falls to 1,
            // not 2. This has to happen before redraw(), which would otherwise offer 1 and 2 with
            // neither selected.
            m_format.paperSize = k;
            // Three across fits only the narrow sizes, as on the label screen.
            if (m_format.columns == 3 && !BarcodePrint::allowsThreeUp(k)) m_format.columns = 1;
            redraw();
        });
    col->addWidget(_card(tx("papersize"), chipRow(sizes)));

    auto *dpiBody = new QWidget;
    auto *dc = new QVBoxLayout(dpiBody);
    dc->setContentsMargins(0, 0, 0, 0);
    QList<QWidget *> dpis;
    for (int d : {203, 300})
        dpis << chip(QStringLiteral("dpi%1").arg(d), QStringLiteral("%1 dpi").arg(d), d == m_format.dpi, [this, d] {
            m_format.dpi = d;
            redraw();
        });
    dc->addWidget(chipRow(dpis));
    auto *gapRow = new QHBoxLayout;
    gapRow->addWidget(new QLabel(tx("txt_gap") + QStringLiteral(" (mm): "), dpiBody));
    const auto step = [&](const QString &name, const QString &icon, double by) {
        auto *b = new QToolButton(dpiBody);
        b->setObjectName(name);
        b->setIcon(trevko::icon(icon, 20, trevko::baseColor()));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, by] {
            // Keeps the gap within 0 to 10 mm: a step of 0.5 from 9.8 gives 10.3, which is cut to
            // 10.0. A loaded gap outside this range is shown as it is until the first step pulls
            // it in.
            m_format.gap = std::clamp(m_format.gap + by, 0.0, 10.0);
            redraw();
        });
        gapRow->addWidget(b);
    };
    step(QStringLiteral("gapMinus"), QStringLiteral("remove_circle_outline"), -0.5);
    auto *gap = new QLabel(QString::number(m_format.gap, 'f', 1), dpiBody);
    gap->setObjectName(QStringLiteral("gapText"));
    gapRow->addWidget(gap);
    step(QStringLiteral("gapPlus"), QStringLiteral("add_circle_outline"), 0.5);
    gapRow->addStretch(1);
    dc->addLayout(gapRow);
    auto *colRow = new QHBoxLayout;
    colRow->addWidget(new QLabel(QStringLiteral("Columns: "), dpiBody));
    // Depends on the paper size, which is why a change of size has to rebuild this row too.
    const int most = BarcodePrint::allowsThreeUp(m_format.paperSize) ? 3 : 2;
    for (int n = 1; n <= most; ++n) {
        QWidget *c = chip(QStringLiteral("columns%1").arg(n), QString::number(n), n == m_format.columns, [this, n] {
            m_format.columns = n;
            redraw();
        });
        c->setParent(dpiBody);
        c->setMinimumWidth(56);
        colRow->addWidget(c);
    }
    colRow->addStretch(1);
    dc->addLayout(colRow);
    col->addWidget(_card(QStringLiteral("DPI"), dpiBody));

    auto *toggles = new QWidget;
    auto *tc = new QVBoxLayout(toggles);
    tc->setContentsMargins(0, 0, 0, 0);
    // The order here is the order on the form. These nine ticks with size, resolution, gap and
    // columns make the thirteen settings; a further tick could be edited here only after it gets a
    // row.
    const std::pair<const char *, Tick> rows[] = {{"txt_brand_name", Brand}, {"txt_location", Outlet},
                                                  {"txt_category", Category}, {"item", Item},
                                                  {"price", Price},          {"mrp", Mrp},
                                                  {"saving", Saving},        {"txt_mfg", MfgDate},
                                                  {"txt_exp", ExpDate}};
    for (const auto &[key, tick] : rows) {
        QWidget *r = _fieldToggle(tx(key), tick);
        r->setParent(toggles);
        tc->addWidget(r);
    }
    col->addWidget(_card(tx("choose_item"), toggles));

    QPushButton *save = textButton(QStringLiteral("save"), tx("btn_save").toUpper(),
                                   QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                                                  " font-size: 15px; font-weight: 700; min-height: 44px; }")
                                       .arg(trevko::css(trevko::baseColor())),
                                   page);
    // Does the same as the app bar's button, which lies outside m_area and is therefore not
    // rebuilt.
    connect(save, &QPushButton::clicked, this, [this] { _save(); });
    col->addWidget(save);
    col->addStretch(1);
    m_shown = page;
    m_area->addWidget(page);
}
