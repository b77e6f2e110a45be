/*
 * Asks a yes/no question and a comment inside a dialog frame and hands both back as an Answer.
 * open() shows the widget and suspends until it is closed; submit() closes it with a two-key map,
 * and read() unpacks that map, so the keys "cmt" and "inv" must stay the same in both. The choice
 * lives in m_consume alone: the radio buttons are rebuilt from it by redraw() and hold no state
 * that submit() reads.
 */
#include "ui/inventory/ts_confirmation_dialog.h"

#include "rules/stock_transfer.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_radio.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/inventory_dialog_theme.h"
#include "ui/inventory/inventory_layout.h"
#include "ui/inventory/line_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TSConfirmationDialog::TSConfirmationDialog(const QString &title, QWidget *parent)
    : QWidget(parent), m_comment(new TextController({}, this))
{
    setObjectName(QStringLiteral("TSConfirmationDialog"));
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto *text = new QLabel(trevko::tr(QStringLiteral("alert_inventory_consume")));
    text->setObjectName(QStringLiteral("message"));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 700; color: %1;")
                            .arg(trevko::css(trevko::theme().onSurface)));
    col->addWidget(new InventoryInfoBox(text));
    // An empty holder with a fixed place in the column, so that redraw() can replace the buttons
    // without disturbing the widgets around them.
    m_radios = new QWidget(content);
    m_radios->setObjectName(QStringLiteral("consumeChoice"));
    col->addWidget(m_radios);
    col->addWidget(lineDialog::commentField(m_comment, lineDialog::commentNeeded(), "txt_comment",
                                            "enter_comment", 2, 5));
    auto *submitBtn = new TrevkoButton(trevko::tr(QStringLiteral("btn_submit")), [this] { submit(); });
    submitBtn->setObjectName(QStringLiteral("submitBtn"));
    col->addWidget(new InventoryDialogActionBar({submitBtn}));
    InventoryDialogFrame::Params p;
    p.title = title;
    p.icon = QStringLiteral("task_alt");
    p.child = content;
    p.width = 520;
    InventoryDialogFrame::fill(this, std::move(p));
    redraw();
}

void TSConfirmationDialog::setConsume(bool consume)
{
    m_consume = consume;
    // Queued because the call comes from the click handler of a radio button that redraw() clears
    // away; rebuilding at once would pull the button out from under its own running handler.
    QMetaObject::invokeMethod(this, [this] { redraw(); }, Qt::QueuedConnection);
}

void TSConfirmationDialog::redraw()
{
    inventoryLayout::clear(m_radios);
    auto *row = new QHBoxLayout(m_radios);
    row->setContentsMargins(0, 0, 0, 0);
    auto *yes = new TrevkoRadio(m_consume, trevko::tr(QStringLiteral("txt_yes")), 14, [this] { setConsume(true); },
                                m_radios);
    yes->setObjectName(QStringLiteral("consumeYes"));
    auto *no = new TrevkoRadio(!m_consume, trevko::tr(QStringLiteral("txt_no")), 14, [this] { setConsume(false); },
                               m_radios);
    no->setObjectName(QStringLiteral("consumeNo"));
    row->addWidget(yes);
    row->addWidget(no);
    row->addStretch(1);
}

void TSConfirmationDialog::submit()
{
    // A failed check leaves the dialog open with the typed text still in place.
    if (!trevkoForm::validate(this)) return;
    QVariantMap m;
    m.insert(QStringLiteral("cmt"), m_comment->text());
    m.insert(QStringLiteral("inv"), stocktransfer::consumeText(m_consume));
    trevkoNav::closeDialog(this, QVariant(m));
}

std::optional<TSConfirmationDialog::Answer> TSConfirmationDialog::read(const DialogResult &r)
{
    // A dialog closed without submitting has no map to unpack, so the caller gets nullopt rather
    // than an Answer with empty texts.
    if (!r || r->typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap m = r->toMap();
    return Answer{m.value(QStringLiteral("cmt")).toString(), m.value(QStringLiteral("inv")).toString()};
}

QCoro::Task<std::optional<TSConfirmationDialog::Answer>> TSConfirmationDialog::open(QWidget *context, QString title)
{
    auto *dialog = new TSConfirmationDialog(title);
    // After the wait only the result is used, so nothing here depends on the dialog widget still
    // existing.
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dialog, true);
    co_return read(r);
}
