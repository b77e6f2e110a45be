/*
 * Divides one bill over several payment rows, each with an amount and a payment type. SplitModel
 * holds the rows, the customer's details and the arithmetic, and the widgets only mirror it.
 * Adding, removing or choosing a type changes the model and then draws all rows anew through
 * rebuildRows(), while typing an amount refreshes just the totals so the field keeps its focus.
 * charge() asks the model for the finished parts and closes with them, or shows the model's error
 * and stays open.
 */
#include "ui/placeorder/split_dialog.h"

#include "apis/api_response.h"
#include "billing/bill_adapter.h"
#include "database/db_payment_type.h"
#include "database/key_const.h"
#include "rules/print_format.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/placeorder/payment_dialog_widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Adds a bordered box with a caption and an empty value label to the row, and returns the value
// label so that refreshTotals() can fill it later. The inner labels switch their border off
// because QLabel is a QFrame and would otherwise take the box's border too.
QLabel *tile(QWidget *parent, QHBoxLayout *row, const QString &label, const QString &objectName)
{
    auto *box = new QFrame(parent);
    box->setStyleSheet(QStringLiteral("QFrame{border:1px solid #ccc;border-radius:8px;}"));
    auto *col = new QVBoxLayout(box);
    auto *l = new QLabel(label, box);
    l->setStyleSheet(QStringLiteral("border:none;"));
    auto *v = new QLabel(box);
    v->setObjectName(objectName);
    v->setStyleSheet(QStringLiteral("border:none;font-weight:bold;"));
    col->addWidget(l);
    col->addWidget(v);
    row->addWidget(box, 1);
    return v;
}
} // namespace

SplitDialog::SplitDialog(const CustomerPojo &splitCustomer, QString billTotalText, QWidget *parent) : AlertFrame(parent)
{
    setObjectName(QStringLiteral("SplitDialog"));
    // Read once and kept, so the customer fields shown here and the flag given to the model in
    // charge() agree for the life of the dialog.
    m_addCustPh = KeyConst::retriveVal(QStringLiteral("add_custph"));
    const Money money = BillAdapter::moneyFor(QPointer<QObject>(this));
    // The model has to exist before the widgets below, which read leftOut and the customer's
    // details from it. It works with the number of decimals that the money settings give.
    m_model = std::make_unique<SplitModel>(billTotalText, splitCustomer, DBPaymentType::getPaymenttype(),
                                           money.decimals());
    column()->addWidget(AlertDialogStyle::title(this, trevko::tr(QStringLiteral("txt_payments")), QStringLiteral("call_split")));
    m_remaining = new QLabel(this);
    m_remaining->setObjectName(QStringLiteral("remainingHeader"));
    column()->addWidget(m_remaining);
    auto *tiles = new QHBoxLayout;
    m_totalTile = tile(this, tiles, trevko::tr(QStringLiteral("txt_total")), QStringLiteral("totalTile"));
    m_remainingTile = tile(this, tiles, trevko::tr(QStringLiteral("remaining")), QStringLiteral("remainingTile"));
    m_countTile = tile(this, tiles, trevko::tr(QStringLiteral("txt_payments")), QStringLiteral("countTile"));
    column()->addLayout(tiles);
    if (!m_model->leftOut.isEmpty()) {
        // Said on the screen, so a mode missing from the chips is not taken for a fault.
        auto *leftOut = new QLabel(trevko::tr(QStringLiteral("split_modes_left_out")).arg(m_model->leftOut.join(QStringLiteral(", "))), this);
        leftOut->setObjectName(QStringLiteral("leftOutModes"));
        leftOut->setWordWrap(true);
        column()->addWidget(leftOut);
    }
    if (m_addCustPh) {
        column()->addWidget(paymentui::heading(this, trevko::tr(QStringLiteral("customer_details"))));
        auto *grid = new QGridLayout;
        auto *name = new QLineEdit(m_model->custName, this);
        name->setObjectName(QStringLiteral("custName"));
        name->setPlaceholderText(trevko::tr(QStringLiteral("txt_name")));
        auto *phone = new QLineEdit(m_model->custPhone, this);
        phone->setObjectName(QStringLiteral("custPhone"));
        phone->setPlaceholderText(trevko::tr(QStringLiteral("txt_phone")));
        phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        // Both fields write straight into the model, so charge() has no need to read the widgets.
        connect(name, &QLineEdit::textChanged, this, [this](const QString &t) { m_model->custName = t; });
        connect(phone, &QLineEdit::textChanged, this, [this](const QString &t) { m_model->custPhone = t; });
        grid->addWidget(name, 0, 0);
        grid->addWidget(phone, 0, 1);
        column()->addLayout(grid);
    }
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(trevko::tr(QStringLiteral("txt_payments")), this), 1);
    m_minus = new QPushButton(QStringLiteral("\u2212"), this);
    m_minus->setObjectName(QStringLiteral("removeLast"));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("rowCount"));
    auto *plus = new QPushButton(QStringLiteral("+"), this);
    plus->setObjectName(QStringLiteral("addRow"));
    connect(m_minus, &QPushButton::clicked, this, [this] {
        m_model->removeLast();
        rebuildRows();
    });
    connect(plus, &QPushButton::clicked, this, [this] {
        m_model->addRow();
        rebuildRows();
    });
    bar->addWidget(m_minus);
    bar->addWidget(m_count);
    bar->addWidget(plus);
    column()->addLayout(bar);
    auto *area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(area);
    m_rows = new QVBoxLayout(inner);
    area->setWidget(inner);
    column()->addWidget(area, 1);
    auto *chargeBtn = new QPushButton(trevko::tr(QStringLiteral("charge")), this);
    chargeBtn->setObjectName(QStringLiteral("charge"));
    connect(chargeBtn, &QPushButton::clicked, this, &SplitDialog::charge);
    column()->addWidget(chargeBtn);
    // Comes last because it fills m_rows and then, through refreshTotals(), the header, the tiles,
    // the row count and the minus button, all of which must have been created.
    rebuildRows();
}

void SplitDialog::fitToWindow(const QWidget *window)
{
    if (!window) return;
    // A window wider than 780 gets a dialog of 720, a narrower one loses 20, and the result does
    // not go below 320. So 1000 gives 720, 600 gives 580, and 300 gives 280, which is raised to
    // 320. The minimum height is 86 percent of the window's: 768 gives 660.
    const int w = window->width() > 780 ? 720 : window->width() - 20;
    setFixedWidth(std::max(320, w));
    setMinimumHeight(int(window->height() * 0.86));
}

void SplitDialog::rebuildRows()
{
    // The click that leads here may come from a button inside these rows, so widgets go to
    // paymentui::discard and only the layout item is deleted directly. The stretch at the end has
    // no widget, so discard receives null for it.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        paymentui::discard(item->widget());
        delete item;
    }
    // These pointers belong to the rows just discarded and must go with them.
    m_fields.clear();
    SplitModel &m = *m_model;
    for (size_t i = 0; i < m.rows.size(); ++i) {
        auto *box = new QFrame(this);
        box->setObjectName(QStringLiteral("row_%1").arg(i));
        auto *col = new QVBoxLayout(box);
        auto *head = new QHBoxLayout;
        // The first arg() fills both places marked %1, so the row number stands before and after
        // the caption: the first row reads "1", the caption, then "1" again.
        head->addWidget(new QLabel(QStringLiteral("%1  %2 %1").arg(i + 1).arg(trevko::tr(QStringLiteral("txt_payments"))), box), 1);
        // The last remaining row gets no remove button, just as the minus button is disabled at
        // one row.
        if (m.rows.size() > 1) {
            auto *del = new QPushButton(QStringLiteral("\u2715"), box);
            del->setObjectName(QStringLiteral("remove_%1").arg(i));
            del->setToolTip(QStringLiteral("Remove"));
            // The index is fixed when the button is made. It stays right because the rows are
            // rebuilt, with new indexes, after each removal.
            connect(del, &QPushButton::clicked, this, [this, i] {
                m_model->removeRow(i);
                rebuildRows();
            });
            head->addWidget(del);
        }
        col->addLayout(head);
        QLineEdit *field = paymentui::decimalEdit(box, trevko::tr(QStringLiteral("txt_amount")));
        field->setObjectName(QStringLiteral("amount_%1").arg(i));
        field->setText(m.rows[i].amount);
        // typeAmount() stores the text and returns true when the field has to show the model's
        // version instead. That version is written with signals blocked, or setText() would start
        // this handler again. The first check drops a signal from a row the model no longer has,
        // and text that the model already holds.
        connect(field, &QLineEdit::textChanged, this, [this, i, field](const QString &t) {
            if (i >= m_model->rows.size() || t == m_model->rows[i].amount) return;
            if (m_model->typeAmount(i, t)) {
                const QSignalBlocker block(field);
                field->setText(m_model->rows[i].amount);
                field->setCursorPosition(int(field->text().size()));
            }
            refreshTotals();
        });
        col->addWidget(field);
        m_fields.push_back(field);
        auto *chips = new QHBoxLayout;
        for (size_t j = 0; j < m.types.size(); ++j) {
            // The chosen type is matched by id, so the mark does not depend on the position in the
            // list.
            const bool sel = m.rows[i].mode && m.rows[i].mode->id == m.types[j].id;
            const QString name = m.types[j].type.value_or(QString());
            QPushButton *c = paymentui::chip(box, name, sel, QStringLiteral("mode_%1_%2").arg(i).arg(j), SplitModel::pmIcon(name));
            connect(c, &QPushButton::clicked, this, [this, i, j] {
                m_model->chooseMode(i, j);
                rebuildRows();
            });
            chips->addWidget(c);
        }
        chips->addStretch(1);
        col->addLayout(chips);
        m_rows->addWidget(box);
    }
    m_rows->addStretch(1);
    refreshTotals();
}

// Copies the model's sums into the labels without touching the rows, so it can run on each
// keystroke.
void SplitDialog::refreshTotals()
{
    SplitModel &m = *m_model;
    PrintFormat pf(this);
    const double left = m.remaining();
    // Only an exact zero is shown in green; an amount still open and an amount paid in excess both
    // get the amber colour.
    const QString colour = left != 0 ? QStringLiteral("#FFA000") : QStringLiteral("#388E3C");
    const QString leftText = pf.setFormat(rec::numberText(left));
    m_remaining->setText(trevko::tr(QStringLiteral("remaining")) + QLatin1Char(' ') + leftText);
    m_remaining->setStyleSheet(QStringLiteral("color:%1;").arg(colour));
    m_remainingTile->setText(leftText);
    m_remainingTile->setStyleSheet(QStringLiteral("border:none;font-weight:bold;color:%1;").arg(colour));
    m_totalTile->setText(pf.setFormat(rec::numberText(m.total)));
    m_countTile->setText(QString::number(m.rows.size()));
    m_count->setText(QString::number(m.rows.size()));
    m_minus->setEnabled(m.rows.size() != 1);
}

// The model checks the rows and, when customer fields are shown, gets told so by m_addCustPh. It
// fills error when it returns no parts, and then nothing is closed, so the entries can be
// corrected.
void SplitDialog::charge()
{
    QString error;
    const auto parts = m_model->charge(m_addCustPh, [](const QString &k) { return trevko::tr(k); }, error);
    if (!parts) {
        ApiResponse().showMsg(this, error);
        return;
    }
    trevkoNav::closeDialog(this, QVariant::fromValue(*parts));
}

QCoro::Task<std::optional<std::vector<SplitPojo>>> SplitDialog::openSplitDialog(QWidget *context, CustomerPojo splitCustomer,
                                                                                  QString billTotalText)
{
    auto *d = new SplitDialog(splitCustomer, billTotalText);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, d, true);
    // Anything but a vector of parts, including closing the dialog without a value, counts as no
    // payment.
    if (!r || r->userType() != qMetaTypeId<std::vector<SplitPojo>>()) co_return std::nullopt;
    co_return r->value<std::vector<SplitPojo>>();
}
