/*
 * Lets the user pick the layout of the billing screen and, in a separate bottom sheet, its colour
 * style. Both choosers mark the current value, store a different one when tapped and then close.
 * MenuUIDialog rebuilds its contents in redraw() because the arrangement and the sketches depend
 * on whether the covered window is wider than high; show and resize events trigger that when the
 * orientation changes. The first layout choice also reloads the billing configuration before
 * closing. The layout dialog is registered by name with billingdlg at the end.
 */
#include "ui/settings/menu_ui_dialog.h"

#include "database/key_const.h"
#include "provider/place_order_provider.h"
#include "flows/billing_dialogs.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_radio.h"
#include "ui/common/trevko_theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shared by the sketch and the label that holds it, so the picture fits without scaling.
constexpr int kPictureHeight = 120;

// A sketch of the billing screen in one layout, drawn instead of shipping
// six screenshots that would age with every change of the screen.
QPixmap preview(const QString &value, bool landscape, const QSize &size)
{
    QPixmap pm(size);
    // A new pixmap has undefined contents, and the corners outside the rounded frame are not
    // painted over.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor frame(0xEC, 0xEF, 0xF1), tile(0x90, 0xCA, 0xF9), cat(0xFF, 0xCC, 0x80), cart(0xC5, 0xE1, 0xA5);
    p.setPen(Qt::NoPen);
    p.setBrush(frame);
    p.drawRoundedRect(pm.rect(), 6, 6);
    const QRectF r = QRectF(pm.rect()).adjusted(6, 6, -6, -6);
    const double cartW = landscape ? r.width() * 0.32 : 0;
    // In landscape the cart stands to the right of the menu, otherwise below it. A 180 by 120
    // picture leaves 168 by 108 inside the margin: the cart takes 53.76, the gap 4 and the menu
    // 110.24 of the width. At 84 by 120 the menu is 75.6 high and the cart gets the remaining 28.4
    // below the gap.
    const QRectF menu(r.left(), r.top(), r.width() - cartW - (landscape ? 4 : 0), landscape ? r.height() : r.height() * 0.7);
    p.setBrush(cart);
    if (landscape) p.drawRoundedRect(QRectF(menu.right() + 4, r.top(), cartW, r.height()), 3, 3);
    else p.drawRoundedRect(QRectF(r.left(), menu.bottom() + 4, r.width(), r.bottom() - menu.bottom() - 4), 3, 3);
    QRectF grid = menu;
    if (value == QLatin1String("vertical")) {
        const double w = menu.width() * 0.22;
        p.setBrush(cat);
        // Five equal bands, each shortened by 2 and moved down by 1, which leaves a gap of 2
        // between neighbours.
        for (int i = 0; i < 5; ++i) p.drawRoundedRect(QRectF(menu.left(), menu.top() + i * menu.height() / 5 + 1, w, menu.height() / 5 - 2), 2, 2);
        // The item grid drawn at the end takes what the category strip leaves, after a gap of 4.
        grid = menu.adjusted(w + 4, 0, 0, 0);
    } else if (value == QLatin1String("horizontal")) {
        const double h = menu.height() * 0.16;
        p.setBrush(cat);
        for (int i = 0; i < 4; ++i) p.drawRoundedRect(QRectF(menu.left() + i * menu.width() / 4 + 1, menu.top(), menu.width() / 4 - 2, h), 2, 2);
        grid = menu.adjusted(0, h + 4, 0, 0);
    } else {
        // Barcode: a scan field over a list of lines.
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(menu.left(), menu.top(), menu.width(), menu.height() * 0.16), 2, 2);
        p.setBrush(QColor(0x37, 0x47, 0x4F));
        const double bx = menu.left() + 6, by = menu.top() + 3, bh = menu.height() * 0.16 - 6;
        // The bars start 3 apart, and every third one is 2 wide instead of 1, which gives the look
        // of a barcode.
        for (int i = 0; i < 9; ++i) p.drawRect(QRectF(bx + i * 3.0, by, (i % 3) ? 1.0 : 2.0, bh));
        p.setBrush(tile);
        // Lines start at 0.2, 0.36 and so on to 0.84 of the height and are 0.12 high, so the last
        // ends at 0.96, inside the menu.
        for (int i = 0; i < 5; ++i) p.drawRoundedRect(QRectF(menu.left(), menu.top() + menu.height() * (0.2 + i * 0.16), menu.width(), menu.height() * 0.12), 2, 2);
        // This layout has no item grid, so it returns before the tiles below are drawn. Any value
        // other than the two tested above ends up here.
        return pm;
    }
    p.setBrush(tile);
    const int cols = 3, rows = 3;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            p.drawRoundedRect(QRectF(grid.left() + x * grid.width() / cols + 1, grid.top() + y * grid.height() / rows + 1,
                                     grid.width() / cols - 2, grid.height() / rows - 2),
                              2, 2);
    return pm;
}

// A frame that acts as a button. Its object name, layout_ plus the value, is also what menuRow()
// uses to address its style.
class LayoutTile : public QFrame {
public:
    LayoutTile(QString value, std::function<void()> onTap, QWidget *parent)
        : QFrame(parent), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("layout_") + value);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Acts on release inside the tile, so dragging off before letting go cancels the tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap) m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// Pairs of stored value and caption key. redraw() addresses the entries by position in portrait,
// so the order and the count of three matter there.
const QList<std::pair<QString, QString>> &MenuUIDialog::layouts()
{
    static const QList<std::pair<QString, QString>> list{{QStringLiteral("vertical"), QStringLiteral("menu_type1")},
                                                         {QStringLiteral("horizontal"), QStringLiteral("menu_type2")},
                                                         {QStringLiteral("barcode"), QStringLiteral("menu_type3")}};
    return list;
}

MenuUIDialog::MenuUIDialog(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("MenuUIDialog"));
    setMinimumWidth(420);
    setStyleSheet(QStringLiteral("#MenuUIDialog { background: %1; border-radius: 8px; }").arg(trevko::css(trevko::theme().surface)));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 8, 16, 16);
    // The layout has to exist by now, because this leads to redraw(), which adds to it.
    getType();
}

void MenuUIDialog::getType()
{
    m_current = KeyConst::retriveString(QStringLiteral("menu_ui"));
    redraw();
}

// Until a layout has been stored there is nothing to go back to, so the dialog shows no back
// button.
bool MenuUIDialog::hasBackControl() const { return !m_current.isEmpty(); }

QSize MenuUIDialog::areaSize() const
{
    // The window the dialog covers; before it is placed, the screen.
    const QWidget *w = window();
    if (const QWidget *p = w ? w->parentWidget() : nullptr) w = p->window();
    // A dialog without a parent is its own window, and its own size says nothing about the area
    // covered. The size then stays empty and the screen is used, as happens when the constructor
    // first draws.
    QSize area = w && w != this ? w->size() : QSize();
    if (area.isEmpty() && QGuiApplication::primaryScreen()) area = QGuiApplication::primaryScreen()->availableSize();
    return area;
}

void MenuUIDialog::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    const QSize area = areaSize();
    // The constructor may have drawn for the screen, while the real window is known only now.
    // m_landscape holds the orientation of the last redraw(), so an unchanged one costs no
    // rebuild.
    if ((area.width() > area.height()) != m_landscape) redraw();
}

void MenuUIDialog::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    const QSize area = areaSize();
    // Queued so that the children are not replaced in the middle of the resize being handled. The
    // call is dropped if the dialog is destroyed before it runs.
    if ((area.width() > area.height()) != m_landscape) QMetaObject::invokeMethod(this, [this] { redraw(); }, Qt::QueuedConnection);
}

void MenuUIDialog::redraw()
{
    auto *v = static_cast<QVBoxLayout *>(layout());
    // Both are null on the first run. Later the old widgets are hidden at once, since their
    // deletion waits for the event loop.
    for (QWidget *old : {m_bar, m_body})
        if (old) {
            v->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    const QSize area = areaSize();
    // A square area counts as portrait.
    m_landscape = area.width() > area.height();

    m_bar = new QWidget(this);
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(0, 0, 0, 8);
    if (hasBackControl()) {
        auto *back = new QToolButton(m_bar);
        back->setObjectName(QStringLiteral("menuUiBack"));
        back->setText(QStringLiteral("←"));
        back->setAutoRaise(true);
        connect(back, &QToolButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
        bar->addWidget(back);
    } else {
        // Stands in for the back button, so the title stays balanced against the equal space on
        // its right.
        bar->addSpacing(24);
    }
    auto *title = new QLabel(trevko::tr(QStringLiteral("set_menu_ui")), m_bar);
    title->setObjectName(QStringLiteral("menuUiTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    title->setFont(f);
    bar->addWidget(title, 1);
    bar->addSpacing(24);
    v->addWidget(m_bar);

    m_body = new QWidget(this);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    const auto &list = layouts();
    // Landscape puts the whole list in one row. Portrait places two tiles above and the third
    // below by index, so a fourth layout would appear only in landscape until this branch is
    // extended.
    if (m_landscape) {
        auto *row = new QHBoxLayout;
        row->setSpacing(15);
        for (const auto &[value, caption] : list) row->addWidget(menuRow(value, caption, true), 1);
        body->addLayout(row);
    } else {
        auto *row = new QHBoxLayout;
        row->setSpacing(15);
        row->addWidget(menuRow(list[0].first, list[0].second, false), 1);
        row->addWidget(menuRow(list[1].first, list[1].second, false), 1);
        body->addLayout(row);
        auto *last = new QHBoxLayout;
        QWidget *barcode = menuRow(list[2].first, list[2].second, false);
        // Keeps the lone tile near the width of those above: half the area, but at least 120. An
        // area 400 wide gives 200, one 200 wide gives 120.
        barcode->setMaximumWidth(std::max(120, area.width() / 2));
        last->addWidget(barcode, 1);
        last->addStretch(1);
        body->addLayout(last);
    }
    v->addWidget(m_body);
}

// Builds a tile with sketch and caption. It parents the tile to m_body, so redraw() must have
// created the new body first.
QWidget *MenuUIDialog::menuRow(const QString &value, const QString &caption, bool landscape)
{
    auto *tile = new LayoutTile(value, [this, value] { (void)choose(value); }, m_body);
    const QColor border = value == m_current ? trevko::baseColor() : trevko::theme().divider;
    // The style names the tile's own object, which keeps the border off the labels inside it.
    tile->setStyleSheet(QStringLiteral("#%1{border:2px solid %2;border-radius:5px;}").arg(tile->objectName(), border.name()));
    auto *v = new QVBoxLayout(tile);
    v->setContentsMargins(6, 6, 6, 6);
    auto *pic = new QLabel(tile);
    pic->setObjectName(QStringLiteral("preview"));
    pic->setAlignment(Qt::AlignCenter);
    pic->setFixedHeight(kPictureHeight);
    pic->setPixmap(preview(value, landscape, landscape ? QSize(180, kPictureHeight) : QSize(84, kPictureHeight)));
    v->addWidget(pic);
    auto *text = new QLabel(trevko::tr(caption), tile);
    text->setObjectName(QStringLiteral("caption"));
    text->setAlignment(Qt::AlignCenter);
    QFont f = text->font();
    f.setBold(true);
    text->setFont(f);
    v->addWidget(text);
    return tile;
}

// Stores the layout and closes. The value is taken by copy because the coroutine still needs it
// after waiting, when the tapped tile may be gone.
QCoro::Task<void> MenuUIDialog::choose(QString value)
{
    // A tap on the marked layout changes nothing and leaves the dialog open.
    if (value == m_current) co_return;
    QPointer<MenuUIDialog> self(this);
    const bool first = m_current.isEmpty();
    KeyConst::saveString(QStringLiteral("menu_ui"), value);
    // Only a first choice waits for the configuration to be reloaded, and only if a provider
    // exists. A failure is logged and does not undo the choice or keep the dialog open.
    if (first) {
        if (PlaceOrderProvider *provider = PlaceOrderProvider::current()) {
            try {
                co_await provider->getConfig();
            } catch (const std::exception &e) {
                qWarning().noquote() << "billing settings reload failed:" << e.what();
            }
        }
    }
    // The dialog may have been destroyed during the reload; the setting is stored by then, so
    // nothing is lost by stopping.
    if (!self) co_return;
    m_current = value;
    trevkoNav::closeDialog(this);
}

QCoro::Task<void> MenuUIDialog::open(QWidget *context, bool dismissible)
{
    auto *content = new MenuUIDialog;
    DialogResult r = co_await trevkoAlert::openAlertDialog(context, content, dismissible);
    (void)r;
}

ColorStyleUI::ColorStyleUI(QString current, QWidget *parent) : QFrame(parent), m_current(std::move(current))
{
    setObjectName(QStringLiteral("ColorStyleUI"));
    setStyleSheet(QStringLiteral("#ColorStyleUI { background: %1; }").arg(trevko::css(trevko::theme().surface)));
    // Without a stored style the multi row is marked, so the sheet opens with one row selected.
    if (m_current.isEmpty()) m_current = QStringLiteral("multi");
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 12);
    auto *title = new QLabel(trevko::tr(QStringLiteral("colorstyle")));
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(trevkoAppBar::trevkoAP(QString(), this, title));
    m_rows = new QWidget(this);
    // Being constructed on m_rows installs it as that widget's layout, which redraw() fetches
    // through layout().
    new QVBoxLayout(m_rows);
    v->addWidget(m_rows);
    redraw();
}

void ColorStyleUI::redraw()
{
    auto *l = m_rows->layout();
    // takeAt() hands over the layout item but not the widget in it, so the two are disposed of
    // separately.
    while (QLayoutItem *it = l->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
    static const QList<std::pair<QString, QString>> styles{{QStringLiteral("multi"), QStringLiteral("multi_clr")},
                                                           {QStringLiteral("singlecolor"), QStringLiteral("single_clr")}};
    for (const auto &[value, caption] : styles) {
        auto *radio = new TrevkoRadio(value == m_current, trevko::tr(caption), 15, [this, value] { choose(value); }, m_rows);
        radio->setObjectName(QStringLiteral("style_") + value);
        l->addWidget(radio);
    }
}

// Stores a changed style before closing with it, so the setting is already in place when open()
// resumes. The style already marked is ignored and the sheet stays open.
void ColorStyleUI::choose(const QString &value)
{
    if (value == m_current) return;
    m_current = value;
    KeyConst::saveString(QStringLiteral("colorstyle"), value);
    trevkoNav::closeDialog(this, QVariant(value));
}

QCoro::Task<std::optional<QString>> ColorStyleUI::open(QWidget *context, QString current)
{
    auto *content = new ColorStyleUI(std::move(current));
    DialogResult r = co_await trevkoAlert::openBottomSheetDialog(context, content);
    // Closing without a choice gives nullopt, which the caller can tell from a picked style.
    if (!r) co_return std::nullopt;
    const QString v = r->toString();
    co_return v;
}

namespace {
// The home screen opens the layout choice through the billing dialogs' table;
// "dismissible" in the arguments lets a settings page open it closable.
const bool g_installed = [] {
    billingdlg::install(QStringLiteral("MenuUIDialog"), [](QWidget *context, QVariantMap args) -> QCoro::Task<DialogResult> {
        // Without the argument the dialog opens as not dismissible. The opener returns no value,
        // since the choice is found under menu_ui.
        const bool dismissible = args.value(QStringLiteral("dismissible"), false).toBool();
        co_await MenuUIDialog::open(context, dismissible);
        co_return std::nullopt;
    });
    return true;
}();
} // namespace
