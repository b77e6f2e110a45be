/*
 * Lists batch records as rows with a quantity stepper and returns the chosen one. The records in
 * m_rows hold the whole selection state: selectRow, plus and minus write "sel" and "qty" into them
 * and rowsUI then rebuilds the rows from them. getData reads the offer once, before the first
 * rowsUI, which needs its label and batch ids. submit looks for the selected record, and the
 * button closes the dialog with what it returns. The last lines register openBatches as the batch
 * picker in punchdialogs.
 */
#include "ui/placeorder/batch_dialog.h"
#include "model/bounded_json.h"

#include "apis/api_response.h"
#include "helper/dimen_helper.h"
#include "flows/punch_dialogs.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_qty.h"
#include "ui/common/trevko_theme.h"
#include "ui/placeorder/entry_dialog_helpers.h"
#include "ui/common/tap_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A member read as a number: JSON numbers as they are, texts parsed.
std::optional<double> number(const Json &rec, const char *key)
{
    auto it = rec.find(key);
    // A missing member and a null one both give nothing, so the caller picks the fallback: 1 in
    // qtyOf, 0 for the stock in plus.
    if (it == rec.end() || it->is_null()) return std::nullopt;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) {
        bool ok = false;
        // The whole text has to be a number: " 12 " gives 12, "12 kg" gives nothing.
        const double v = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
        if (ok) return v;
    }
    return std::nullopt;
}

// The chosen quantity; a record whose "qty" is no number counts 1.
int64_t qtyOf(const Json &rec)
{
    const std::optional<double> q = number(rec, "qty");
    // Fractions are cut down to whole units, so 2.7 counts as 2.
    return q ? int64_t(std::floor(*q)) : 1;
}

// Only a JSON true counts as selected; the number 1 or the text "true" does not.
bool selected(const Json &rec)
{
    auto it = rec.find("sel");
    return it != rec.end() && it->is_boolean() && it->get<bool>();
}

QString str(const Json &rec, const char *key)
{
    auto it = rec.find(key);
    if (it == rec.end()) return QString();
    return rec::textForm(*it);
}

using entrydlg::clearLayout;

} // namespace

// Batches that are no array become an empty list: the dialog then opens without rows and submit
// has nothing to return.
Batchdialog::Batchdialog(const QString &title, const QString &offerText, Json batches, bool preselect,
                         QWidget *parent)
    : QWidget(parent), m_rows(batches.is_array() ? std::move(batches) : Json::array())
{
    entrydlg::setSurface(this, QStringLiteral("Batchdialog"), 8);
    getData(offerText);
    // The first record is marked just when it is an object, because writing a member into a JSON
    // number or text throws.
    if (preselect && !m_rows.empty() && m_rows[0].is_object()) m_rows[0]["sel"] = true;

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 10);
    col->addWidget(trevkoAppBar::trevkoAP(title, this, nullptr, [this] { trevkoNav::closeDialog(this); }));
    const auto [scroll, body, bodyCol] = entrydlg::scrolledBody(this);
    m_body = body;
    m_list = new QVBoxLayout;
    m_list->setSpacing(6);
    bodyCol->addLayout(m_list);
    bodyCol->addStretch(1);
    scroll->setWidget(m_body);
    col->addWidget(scroll, 1);
    // An empty result keeps the dialog open; submit has shown its message by then.
    auto *submitBtn = new TrevkoButton(trevko::tr(QStringLiteral("btn_submit")), [this] {
        if (std::optional<QVariantMap> r = submit()) trevkoNav::closeDialog(this, QVariant(*r));
    }, this);
    submitBtn->setObjectName(QStringLiteral("submit"));
    auto *btnRow = new QHBoxLayout;
    btnRow->setContentsMargins(10, 0, 10, 0);
    btnRow->addWidget(submitBtn);
    col->addLayout(btnRow);
    rowsUI();
}

// Widths are set on showing rather than in the constructor, since openBatches creates the dialog
// without a parent. If there is still none, the dialog measures against itself.
void Batchdialog::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    const QWidget *ctx = parentWidget() ? parentWidget() : this;
    setMinimumWidth(int(DimenHelper::contextBoxWidth(ctx, QStringLiteral("min"))));
    setMaximumWidth(int(DimenHelper::contextBoxWidth(ctx, QStringLiteral("max"))));
}

// Turns the offer text into a label and a list of batch ids. Name "Deal" with type "percentage"
// and "10" gives "Offer: Deal-10%"; type "amount" with "5" gives "Offer: Deal-5"; another type
// leaves "Offer: Deal".
void Batchdialog::getData(const QString &offerText)
{
    if (offerText.isEmpty()) return;
    const Json offer = rec::parseBoundedOrDiscarded(offerText.toStdString());
    if (!offer.is_object()) return; // not an offer object: no label, no marks
    auto member = [&](const char *key) { return offer.contains(key) ? rec::textForm(offer[key]) : QString(); };
    // "7,9" becomes the ids "7" and "9", which rowsUI compares with the records' ids as exact
    // text. Without this member the list stays empty and no row shows the label.
    if (offer.contains("offer_item_batch"))
        m_offerIds = rec::textForm(offer["offer_item_batch"]).split(QLatin1Char(','));
    QString label = QStringLiteral("Offer: ") + member("name");
    const QString type = member("discount_type");
    if (type == QLatin1String("percentage"))
        label += QStringLiteral("-") + member("discount_percentage") + QStringLiteral("%");
    else if (type == QLatin1String("amount"))
        label += QStringLiteral("-") + member("discount_amt");
    m_offerLabel = label;
}

// Keeps at most one row chosen by clearing the old mark before setting the new one. A tap on the
// chosen row returns early, so a row cannot be unchosen by tapping it again.
void Batchdialog::selectRow(size_t i)
{
    if (i >= m_rows.size() || selected(m_rows[i])) return;
    for (Json &r : m_rows)
        if (r.is_object() && selected(r)) r["sel"] = false;
    m_rows[i]["sel"] = true;
    rowsUI();
}

// Counts up to the whole part of the stock: with 3.5 left, 2 goes to 3 and stays there. A stock
// that is missing or no number reads as 0, so the quantity does not rise.
void Batchdialog::plus(size_t i)
{
    if (i >= m_rows.size()) return;
    const double stock = number(m_rows[i], "remaining_stock").value_or(0);
    const int64_t q = qtyOf(m_rows[i]);
    if (double(q) < std::floor(stock)) {
        m_rows[i]["qty"] = q + 1;
        rowsUI();
    }
}

// Stops at 1, so the stepper cannot bring a quantity down to zero.
void Batchdialog::minus(size_t i)
{
    if (i >= m_rows.size()) return;
    const int64_t q = qtyOf(m_rows[i]);
    if (q > 1) {
        m_rows[i]["qty"] = q - 1;
        rowsUI();
    }
}

// Takes the first selected record in list order. It does not close the dialog itself, so a direct
// caller has to act on the result.
std::optional<QVariantMap> Batchdialog::submit()
{
    for (const Json &r : m_rows) {
        if (!r.is_object() || !selected(r)) continue;
        QVariantMap m;
        m.insert(QStringLiteral("batchId"), str(r, "id"));
        m.insert(QStringLiteral("qty"), QVariant(qlonglong(qtyOf(r))));
        return m;
    }
    ApiResponse().showMsg(this, QStringLiteral("Select Batch"));
    return std::nullopt;
}

// Rebuilds the rows from m_rows, so it has to run after each change to a record for the change to
// show.
void Batchdialog::rowsUI()
{
    clearLayout(m_list);
    const QColor base = trevko::baseColor();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Json &r = m_rows[i];
        // A record that is no object gets no row, but the index still counts it: if record 1 is
        // skipped, the rows are named "batch0" and "batch2", matching their records.
        if (!r.is_object()) continue;
        // The defaults are written into the record itself, so batches() shows them too.
        if (!r.contains("qty")) r["qty"] = 1;
        if (!r.contains("sel")) r["sel"] = false;
        const bool sel = selected(r);
        // The callbacks keep the index, not the record. That holds because m_rows keeps its length
        // and order once constructed.
        auto *row = new TapFrame([this, i] { selectRow(i); }, m_body);
        row->setObjectName(QStringLiteral("batch%1").arg(i));
        row->setProperty("selectedRow", sel);
        row->setStyleSheet(
            QStringLiteral("TapFrame { background: %1; border: 1px solid %2; border-radius: 6px; }")
                .arg(trevko::css(sel ? trevko::withOpacity(base, 0.12) : trevko::theme().surface),
                     trevko::css(sel ? base : trevko::dividerColor())));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(10, 6, 6, 6);
        auto *left = new QVBoxLayout;
        auto *no = new QLabel(str(r, "batch_no"), row);
        no->setObjectName(QStringLiteral("batchNo"));
        no->setFont(trevko::font(16, QFont::DemiBold));
        no->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(trevko::css(trevko::theme().onSurface)));
        left->addWidget(no);
        // The label needs both a batch the offer covers and a label that is not empty.
        if (m_offerIds.contains(str(r, "id")) && !offerLabel().isEmpty()) {
            auto *offer = new QLabel(offerLabel(), row);
            offer->setObjectName(QStringLiteral("offer"));
            offer->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(trevko::css(trevko::redColor())));
            left->addWidget(offer);
        }
        line->addLayout(left, 1);
        auto *qty = new TrevkoQty(QString::number(qtyOf(r)), [this, i] { plus(i); }, [this, i] { minus(i); }, row);
        qty->setObjectName(QStringLiteral("qty%1").arg(i));
        line->addWidget(qty);
        m_list->addWidget(row);
    }
}

namespace {

// Passes the "edit" argument as preselect, so an edit opens with the first batch chosen. The
// dialog's result goes back unchanged.
QCoro::Task<DialogResult> openBatches(QWidget *ctx, punchdialogs::BatchPickerArgs a)
{
    auto *dlg = new Batchdialog(a.dishname, a.offers, std::move(a.batches), a.edit);
    DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, dlg);
    co_return r;
}

// Exists for its initialiser, which runs during static initialisation and puts openBatches into
// the table of openers.
const bool registered = punchdialogs::install([](punchdialogs::Openers &o) { o.batchPicker = openBatches; });

} // namespace
