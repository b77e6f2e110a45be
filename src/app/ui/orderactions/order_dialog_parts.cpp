/*
 * Builds the chips, headings, rows and scroll areas of the order-action dialogs and wraps their
 * shared waiting steps. The builders return widgets without a parent, so the caller must put them
 * into a layout or delete them. A redraw usually runs clear() on the old rows, adds new ones and
 * then calls fitScrolling() on the area made by scrolling(). The coroutines open an alert or await
 * a check and turn its loosely typed outcome into a bool or an optional text. Nothing is stored
 * here between calls.
 */
#include "ui/orderactions/order_dialog_parts.h"

#include "apis/api_response.h"
#include "database/key_const.h"
#include "provider/place_order_provider.h"
#include "rules/order_repricing.h"
#include "rules/print_format.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_theme.h"
#include "ui/placeorder/flow_layout.h"
#include "ui/placeorder/payment_dialog_widgets.h"
#include "ui/staff/waiter_login_dialog.h"

#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace orderui {

QString tr(const QString &key) { return trevko::tr(key); }

QString currency()
{
    // The provider's text is used as it stands, while the stored setting gets its blank added
    // here: "Rs" becomes "Rs ".
    if (PlaceOrderProvider *p = PlaceOrderProvider::current()) return p->currency;
    return KeyConst::retriveString(QStringLiteral("currency")) + QLatin1Char(' ');
}

QString fmt(const QObject *context, double amount)
{
    return ordertext::fmt(PrintFormat(const_cast<QObject *>(context)), amount);
}

// A null layout is accepted. takeAt() hands each item over to this function, which therefore has
// to delete it; spacers have neither widget nor layout and go with that delete alone.
void clear(QLayout *layout)
{
    if (!layout) return;
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) paymentui::discard(w);
        // Sub-layouts are emptied first, since deleting a layout does not delete the widgets it
        // arranged. A layout is its own item, so a second delete below would free it twice.
        if (QLayout *sub = item->layout()) {
            clear(sub);
            delete sub;
            continue; // the item is the layout
        }
        delete item;
    }
}

// `selected` is asked while the row is being built and is not kept, so it may capture the caller's
// locals by reference. `onTap` is copied into each chip and runs much later, so whatever it
// captures must live as long as the row.
QWidget *chipRow(const QStringList &labels, const std::function<bool(int)> &selected, const QString &prefix,
                 std::function<void(int, bool)> onTap, int fontSize)
{
    auto *row = new QWidget;
    row->setObjectName(prefix + QStringLiteral("Row"));
    auto *flow = new FlowLayout(8, 8, row);
    flow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < labels.size(); ++i) {
        auto *chip = trevkoCustom::chipUI1(labels[i], selected(i), row,
                                           [onTap, i](bool on) {
                                               if (onTap) onTap(i, on);
                                           },
                                           fontSize);
        chip->setObjectName(prefix + QString::number(i));
        flow->addWidget(chip);
    }
    return row;
}

QWidget *section(const QString &objectName, QWidget *heading, QVBoxLayout **into)
{
    auto *box = new QWidget;
    if (!objectName.isEmpty()) box->setObjectName(objectName);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(heading);
    // Hands out the inner layout so the caller can add rows under the heading. It belongs to the
    // box and dies with it.
    if (into) *into = v;
    return box;
}

QWidget *payModeChips(const std::vector<PaymentMode> &modes, const std::optional<PaymentMode> &selected,
                      std::function<void(size_t)> onTap)
{
    QStringList labels;
    // A mode without a type still gets a chip, with an empty label, so that chip numbers and
    // positions in `modes` stay the same.
    for (const PaymentMode &p : modes) labels << p.type.value_or(QString());
    return chipRow(
        labels, [&](int i) { return selected && selected->id == modes[size_t(i)].id; }, QStringLiteral("mode"),
        [onTap](int i, bool) { onTap(size_t(i)); });
}

QWidget *offerChips(const std::vector<DiscountPojo> &offers, const std::optional<DiscountPojo> &selected,
                    std::function<void(size_t)> onTap)
{
    QStringList labels;
    for (const DiscountPojo &d : offers) labels << d.name.value_or(QString());
    return chipRow(
        labels, [&](int i) { return selected && selected->id == offers[size_t(i)].id; }, QStringLiteral("offer"),
        [onTap](int i, bool) { onTap(size_t(i)); });
}

QLabel *heading(const QString &text, const QString &objectName)
{
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    if (!objectName.isEmpty()) l->setObjectName(objectName);
    l->setFont(trevko::font(14, QFont::Bold));
    l->setWordWrap(true);
    return l;
}

QLabel *valRow(const QString &label, const QString &value, const QString &objectName, int px,
               const QColor &valueColor)
{
    // The label is rich text, so the parts are escaped before they are joined, and the colour span
    // is put around the escaped value. An invalid colour, the default, adds no span.
    QString v = value.toHtmlEscaped();
    if (valueColor.isValid())
        v = QStringLiteral("<span style=\"color:%1\">%2</span>").arg(trevko::css(valueColor), v);
    // The three parts are filled in by one arg() call, so a percent sign inside a label or value
    // is not taken for a placeholder. "Tip", "Rs " and "50" give "Tip : Rs 50".
    auto *l = new QLabel(QStringLiteral("%1 : %2%3").arg(label.toHtmlEscaped(), currency().toHtmlEscaped(), v));
    l->setTextFormat(Qt::RichText);
    l->setObjectName(objectName);
    l->setFont(trevko::font(px, QFont::Bold));
    // Tests and screen readers read the plain text.
    l->setAccessibleName(QStringLiteral("%1 : %2%3").arg(label, currency(), value));
    return l;
}

void toastUnder(QWidget *dialog, const QString &text)
{
    DialogHost *host = DialogHost::of(dialog);
    // Without a host, or with a host that has no parent, the toast falls back to the dialog
    // itself.
    QWidget *under = host ? host->parentWidget() : dialog;
    ApiResponse().showMsg(under ? under : dialog, text);
}

bool successOne(const nlohmann::ordered_json &reply)
{
    // The order of the tests matters: reading a missing key from a const JSON object is undefined,
    // so contains() has to come before the lookup.
    return reply.is_object() && reply.contains("success") && !reply["success"].is_null()
        && rec::textForm(reply["success"]) == QLatin1String("1");
}

QCoro::Task<bool> stillAsSeen(QWidget *dialog, orderrecheck::Reread reread)
{
    // The dialog can be destroyed while the answer is awaited. The guarded pointer notices that,
    // and the function returns false without touching it. After false the caller should simply
    // stop, since a dialog that still existed has been closed here already.
    QPointer<QWidget> self(dialog);
    const bool go = co_await reread.stillAsSeen(dialog);
    if (!self) co_return false;
    if (!go) trevkoNav::closeDialog(dialog, QVariant(QStringLiteral("changed")));
    co_return go;
}

QCoro::Task<bool> staffPin(QWidget *ctx, std::optional<QString> title, QString pinKey, bool dismissible)
{
    WaiterLoginDialog::Params p;
    p.title = title;
    p.pin = KeyConst::retriveString(pinKey);
    p.allowCard = true;
    const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, WaiterLoginDialog::closingOnSuccess(std::move(p)), dismissible);
    // Only a closing value that really is a bool and true counts as a match; leaving the dialog,
    // or any other type of value, gives false.
    co_return r && r->userType() == QMetaType::Bool && r->toBool();
}

QWidget *scrolling(QWidget *content, int maxHeight)
{
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area takes ownership of the content. A maxHeight of 0 or less sets no limit.
    area->setWidget(content);
    // The dialog's own surface shows through.
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    if (maxHeight > 0) area->setMaximumHeight(maxHeight);
    return area;
}

// Measures one turn of the event loop later. The area is both the timer's context and a guarded
// pointer, so closing the dialog in between cancels the work; a widget that is not a scroll area
// is ignored.
void fitScrolling(QWidget *areaWidget, int maxHeight)
{
    // Once the new rows are shown: hidden widgets count for nothing.
    QTimer::singleShot(0, areaWidget, [area = QPointer<QScrollArea>(qobject_cast<QScrollArea *>(areaWidget)), maxHeight] {
        if (!area || !area->widget()) return;
        QWidget *content = area->widget();
        const int width = std::max(area->viewport()->width(), area->width());
        int h = content->sizeHint().height();
        // Wrapped labels need more height at a given width than the size hint may tell, so the
        // larger figure counts. With a hint of 260, 300 at this width and a maxHeight of 420, the
        // minimum becomes 302; a content of 600 is held at 420 and scrolls.
        if (QLayout *l = content->layout(); l && l->hasHeightForWidth() && width > 0)
            h = std::max(h, l->heightForWidth(width));
        area->setMinimumHeight(std::min(h + 2, maxHeight));
    });
}

QCoro::Task<std::optional<QString>> openForText(QWidget *ctx, QWidget *dialog)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, dialog);
    // The exact type is tested because toString() would also turn a bool or a number into text,
    // and that would look like an answer.
    if (!r || r->metaType() != QMetaType::fromType<QString>()) co_return std::nullopt;
    co_return r->toString();
}

} // namespace orderui
