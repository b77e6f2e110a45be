/*
 * Builds the shared parts of the day close screens: bar, cards, labels, buttons, sale panels and
 * the views for a reply that can't be shown as data. The builders return new widgets and keep no
 * state; one made without a parent belongs to whoever puts it in a layout. Screens that rebuild
 * their body call dropBody() to save their lasting fields, then replyStateBody(), and draw their
 * own content only when that returns null. Object names passed in also serve as style selectors in
 * card(), so they must be plain identifiers.
 */
#include "screens/dayclose/dayclose_widgets.h"

#include "apis/request_outcome.h"
#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/reply_message.h"
#include "database/key_const.h"
#include "provider/place_order_provider.h"
#include "rules/day_close_rules.h"
#include "rules/print_format.h"
#include "ui/common/base_text.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/plain_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace dayCloseUi {

// The key must be Latin-1, which holds for the ASCII keys used here.
QString tk(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// The provider's currency is used as it stands. The space is joined only to the stored value, as +
// binds tighter than ?:, so a stored "X" gives "X " when there is no provider.
QString currencyText()
{
    const PlaceOrderProvider *p = PlaceOrderProvider::current();
    return p ? p->currency : KeyConst::retriveString(QStringLiteral("currency")) + QLatin1Char(' ');
}

void toast(QWidget *context, const QString &text) { ApiResponse().showMsg(context, text); }

// The bar takes over the action widget, if given. A non-empty onBack replaces the pop entirely, so
// it has to leave the screen itself if that is wanted. The context is kept as a raw pointer and
// must outlive the bar.
QWidget *appBar(const QString &title, const QString &icon, QWidget *context, QWidget *action, std::function<void()> onBack)
{
    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("dayCloseBar"));
    bar->setStyleSheet(QStringLiteral("#dayCloseBar { background:%1; }").arg(trevko::css(trevko::baseColor())));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(6, 6, 12, 6);
    h->setSpacing(8);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setIcon(trevko::icon(QStringLiteral("arrow_back"), 24, Qt::white));
    back->setIconSize(QSize(24, 24));
    back->setAutoRaise(true);
    back->setFocusPolicy(Qt::NoFocus);
    back->setStyleSheet(QStringLiteral("QToolButton { border:none; background:transparent; }"));
    back->setCursor(Qt::PointingHandCursor);
    QObject::connect(back, &QToolButton::clicked, bar, [context, onBack] {
        if (onBack) onBack();
        else trevkoNav::pop(context);
    });
    h->addWidget(back);
    if (!icon.isEmpty()) {
        auto *i = new QLabel(bar);
        i->setPixmap(trevko::iconPixmap(icon, 22, Qt::white));
        h->addWidget(i);
    }
    auto *t = new QLabel(title, bar);
    t->setObjectName(QStringLiteral("screenTitle"));
    // Plain text keeps a title with characters such as < or & from being read as markup.
    t->setTextFormat(Qt::PlainText);
    t->setStyleSheet(QStringLiteral("color:white; font-size:17px; font-weight:700;"));
    h->addWidget(t, 1);
    if (action) {
        action->setParent(bar);
        h->addWidget(action);
    }
    return bar;
}

QFrame *card(const char *name, QWidget *parent)
{
    auto *c = new QFrame(parent);
    c->setObjectName(QString::fromLatin1(name));
    // The theme's surface: the labels on it take the theme's text colour.
    c->setStyleSheet(QStringLiteral("#%1 { background:%2; border:1px solid %3; border-radius:10px; }")
                         .arg(c->objectName(), trevko::css(trevko::theme().surface),
                              trevko::css(trevko::withOpacity(trevko::onTheme(trevko::baseColor()), 0.18))));
    return c;
}

// A faint tint of the text colour, used as the backing of the quantity badges.
QColor quietFill() { return trevko::withOpacity(trevko::theme().onSurface, 0.08); }

// Returns a bare declaration ending in a semicolon, made to be handed to label() as its style or
// joined with others.
QString mutedText() { return QStringLiteral("color:%1;").arg(trevko::css(trevko::onTheme(QColor(0x77, 0x77, 0x77)))); }

// The style must be bare declarations, since it is appended to one. It comes last, so a caller can
// override the border. Word wrap is on by default; callers with short figures turn it off.
QLabel *label(const QString &text, const char *name, const QString &style, QWidget *parent)
{
    auto *l = trevko::plainLabel(text, name, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("border:none; ") + style);
    return l;
}

// Returns the normalised amount, or nothing when the text is refused. Either way it sets the error
// label, so a correct entry also clears the message of the attempt before it.
std::optional<QString> checkedAmount(const QString &typed, QLabel *error)
{
    const std::optional<QString> why = dayClose::amountError(typed);
    error->setText(why ? tk(why->toLatin1().constData()) : QString());
    error->setVisible(why.has_value());
    if (why) return std::nullopt;
    return dayClose::normaliseAmount(typed);
}

// An empty sub leaves the second line out rather than keeping a gap for it.
QWidget *heading(const QString &icon, const QString &title, const QString &sub, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto *i = new QLabel(w);
    i->setPixmap(trevko::iconPixmap(icon, 26, trevko::baseColor()));
    i->setStyleSheet(QStringLiteral("border:none;"));
    h->addWidget(i, 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    col->addWidget(label(title, "headingTitle",
                         QStringLiteral("font-weight:800; font-size:15px; color:%1;").arg(trevko::css(trevko::onTheme(trevko::baseColor()))), w));
    if (!sub.isEmpty())
        col->addWidget(label(sub, "headingSub", QStringLiteral("color:%1;").arg(trevko::css(trevko::theme().hint)), w));
    h->addLayout(col, 1);
    return w;
}

// Text and icon are white whatever the fill, so the fill has to be dark enough to read against. An
// empty icon name gives a button with text only.
QPushButton *filled(const QString &text, const QString &icon, const char *name, const QColor &fill, QWidget *parent)
{
    auto *b = new QPushButton(icon.isEmpty() ? QIcon() : trevko::icon(icon, 20, Qt::white), text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(44);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color:white; background:%1; border:none; border-radius:8px;"
                                    " font-weight:700; padding:0 16px; }")
                         .arg(trevko::css(fill)));
    return b;
}

QPushButton *outlined(const QString &text, const QString &icon, const char *name, const QColor &asked, QWidget *parent)
{
    // Drawn on the card: its colour is the one that reads on the theme's surface.
    const QColor colour = trevko::onTheme(asked);
    auto *b = new QPushButton(icon.isEmpty() ? QIcon() : trevko::icon(icon, 20, colour), text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(44);
    b->setCursor(Qt::PointingHandCursor);
    // %1 stands twice, and the single arg() fills both places.
    b->setStyleSheet(QStringLiteral("QPushButton { color:%1; border:1.5px solid %1; border-radius:8px;"
                                    " font-weight:700; background:transparent; padding:0 12px; }")
                         .arg(trevko::css(colour)));
    return b;
}

// valueStyle follows the default weight, so a font-weight in it wins over the 600. Label and value
// share the width equally.
QWidget *valueRow(const QString &labelText, const QString &value, QWidget *parent, const QString &valueStyle)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("valueRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    h->addWidget(label(labelText, "rowLabel", {}, row), 1);
    auto *v = label(value, "rowValue", QStringLiteral("font-weight:600;") + valueStyle, row);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(v, 1);
    return row;
}

// Call it before building a new body. The kept widgets go back to the screen, hidden, and the
// caller has to place and show them again. The body is passed by reference and set to null, so a
// second call does no harm.
void dropBody(QWidget *screen, QVBoxLayout *root, QWidget *&body, std::initializer_list<QWidget *> keep)
{
    for (QWidget *w : keep) {
        w->hide();
        // Has to happen before the body is deleted, since a widget deletes its children.
        w->setParent(screen);
    }
    if (body) {
        root->removeWidget(body);
        // Deferred because the call often comes from a button inside this very body; deleting at
        // once would destroy the button while its click is still being handled.
        body->deleteLater();
        body = nullptr;
    }
}

// Gives the view to show in place of the content, or null when the reply is good and the caller
// should draw. No reply yet means still loading. The retry is moved at most once, as each branch
// that takes it returns.
QWidget *replyStateBody(const std::optional<Json> &reply, std::function<void()> retry, QWidget *context)
{
    if (!reply) {
        QWidget *p = TrevkoProgress::CustProgress();
        p->setObjectName(QStringLiteral("loading"));
        return p;
    }
    const auto code = api::successCode(*reply);
    // Codes 101 and 102 are tested before the general check below, which would otherwise show a
    // reply with such a success value as a plain refusal.
    if (code == 101) return new NoInternetDialog(std::move(retry));
    if (code == 102) {
        QLabel *l = label(KeyConst::apiCatchErrorMsg(context), "errorText");
        l->setAlignment(Qt::AlignCenter);
        return l;
    }
    // An object with no success member isn't a refusal: it falls through to null, and so does a
    // reply that isn't an object.
    if (reply->is_object() && reply->contains("success") && api::successText(*reply) != QLatin1String("1"))
        return refusalBody(*reply, std::move(retry));
    return nullptr;
}

// The reason stands centred between two stretches with the retry button under it. The button holds
// its own copy of retry, and an empty one makes the click do nothing.
QWidget *refusalBody(const Json &reply, std::function<void()> retry)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("refusal"));
    auto *col = new QVBoxLayout(w);
    col->addStretch(1);
    QLabel *l = label(api::refusalReason(reply), "errorText");
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    col->addWidget(l);
    auto *again = new QPushButton(tk("try_again"), w);
    again->setObjectName(QStringLiteral("retryBtn"));
    QObject::connect(again, &QPushButton::clicked, w, [retry] {
        if (retry) retry();
    });
    col->addWidget(again, 0, Qt::AlignHCenter);
    col->addStretch(1);
    return w;
}


namespace {
// True for the lines that hold a number of orders instead of money. A line without a typeId is
// compared as empty text.
bool isCount(const PayModeSale &p)
{
    const QString k = p.typeId.value_or(QString());
    return k == QLatin1String(dayClose::kTotalSalesKey) || k == QLatin1String(dayClose::kCancelledKey);
}
void divider(QVBoxLayout *col, QWidget *parent)
{
    auto *d = new QFrame(parent);
    d->setFrameShape(QFrame::HLine);
    d->setStyleSheet(QStringLiteral("color:#e4e4e4;"));
    col->addWidget(d);
}
} // namespace

// One row for each payment line, with missing fields drawn as empty text rather than skipped.
QWidget *paymentPanel(const std::vector<PayModeSale> &lines, const QString &currency, QWidget *context)
{
    auto *c = card("paymentPanel");
    auto *col = new QVBoxLayout(c);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(4);
    col->addWidget(heading(QStringLiteral("payments"), tk("total_sales"), QString(), c));
    PrintFormat fmt(context);
    for (size_t i = 0; i < lines.size(); ++i) {
        const PayModeSale &p = lines[i];
        // The rule goes above each line but the first, so three lines get two rules and none
        // trails at the end.
        if (i > 0) divider(col, c);
        auto *row = new QWidget(c);
        row->setObjectName(QStringLiteral("paymentLine"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 4, 0, 4);
        auto *tile = new QLabel(row);
        tile->setPixmap(trevko::iconPixmap(isCount(p) ? QStringLiteral("receipt") : QStringLiteral("account_balance_wallet"),
                                           18, trevko::baseColor()));
        h->addWidget(tile);
        h->addWidget(label(p.type.value_or(QString()), "lineType", {}, row), 1);
        const QString value = p.sales.value_or(QString());
        // A count is printed as received: "12" stays "12", while an amount of "12" goes through
        // the print format behind the currency. Nothing is put between the two, so a gap has to
        // come with the currency text.
        auto *v = label(isCount(p) ? value : currency + fmt.setFormat(value), "lineValue", QStringLiteral("font-weight:700;"), row);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setWordWrap(false);
        h->addWidget(v);
        col->addWidget(row);
    }
    col->addStretch(1);
    return c;
}

// Used for any list of sold items: title and name are the caller's, and the name becomes the
// card's object name, so two panels can be told apart.
QWidget *itemPanel(const QString &title, const char *name, const std::vector<RItemSalePojo> &lines,
                   const QString &currency, QWidget *context)
{
    auto *c = card(name);
    auto *col = new QVBoxLayout(c);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(4);
    col->addWidget(heading(QStringLiteral("restaurant_menu"), title, QString(), c));
    PrintFormat fmt(context);
    for (size_t i = 0; i < lines.size(); ++i) {
        const RItemSalePojo &l = lines[i];
        if (i > 0) divider(col, c);
        auto *row = new QWidget(c);
        row->setObjectName(QStringLiteral("itemLine"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 4, 0, 4);
        const QString q = l.quantity.value_or(QString());
        // An empty or missing quantity reads x0; a quantity of "3" reads x3.
        auto *qty = label(QStringLiteral("x") + (q.isEmpty() ? QStringLiteral("0") : q), "lineQuantity",
                          QStringLiteral("background:%1; border-radius:4px; padding:2px 6px; font-weight:700;")
                              .arg(trevko::css(quietFill())), row);
        qty->setWordWrap(false);
        h->addWidget(qty);
        auto *n = label(l.dishName.value_or(QString()), "lineName", {}, row);
        // Caps a long dish name at 40 pixels, so it can't make its row much taller than the rest.
        n->setMaximumHeight(40);
        h->addWidget(n, 1);
        auto *v = label(currency + fmt.setFormat(l.price.value_or(QString())), "lineAmount", QStringLiteral("font-weight:700;"), row);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Without wrapping, the amount stays on one line and the name beside it gives way.
        v->setWordWrap(false);
        h->addWidget(v);
        col->addWidget(row);
    }
    // Takes up the spare height, so a short list stays packed at the top of the card.
    col->addStretch(1);
    return c;
}

} // namespace dayCloseUi
