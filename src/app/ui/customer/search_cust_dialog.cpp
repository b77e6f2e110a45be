/*
 * Fills one list widget from two sources: the local customer database when the dialog is built,
 * then the server's answer to each search. Both go through showRows, which also sizes the list to
 * the height limit that fitToWindow derives from the screen. A search that finds nobody leads
 * through a question to the add-customer dialog. The dialog's result is a CustomerPojo wrapped in
 * a QVariant, which the static open() unwraps for its caller.
 */
#include "ui/customer/search_cust_dialog.h"

#include "apis/authentication_api.h"
#include "database/db_customer.h"
#include "flows/billing_dialogs.h"
#include "helper/app_const.h"
#include "helper/dimen_helper.h"
#include "ui/alertDialog/add_cust_alert.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_theme.h"
#include "ui/customer/add_customer_dialog.h"
#include "ui/customer/customer_rows.h"
#include "ui/common/dialog_surface.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>

SearchCustDialog::SearchCustDialog(QWidget *parent) : AlertFrame(parent), m_search(new TextController({}, this))
{
    trevko::dialogSurface(this, QStringLiteral("SearchCustDialog"));
    column()->addWidget(
        AlertDialogStyle::title(this, trevko::tr(QStringLiteral("search_customer")), QStringLiteral("person_search")));
    m_box = new TrevkoSearch(m_search,
                             {.hintTxt = trevko::tr(QStringLiteral("search_by_contact_number")),
                              .searchClick = [this] { searchCust(); }},
                             this);
    m_box->setObjectName(QStringLiteral("search"));
    column()->addWidget(m_box);
    m_rows = new CustomerRows(this);
    connect(m_rows, &CustomerRows::picked, this,
            [this](const CustomerPojo &c) { trevkoNav::closeDialog(this, QVariant::fromValue(c)); });
    column()->addWidget(m_rows, 1);
    // Comes last because it fills m_rows, which has to exist by then.
    getData();
}

void SearchCustDialog::getData()
{
    std::vector<CustomerPojo> local;
    // An unreadable database is only logged; the list then starts empty and hidden, and searching
    // the server still works.
    try {
        local = DBCustomer::searchList();
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("local customers unreadable: ") + QString::fromUtf8(e.what()));
    }
    showRows(std::move(local));
}

void SearchCustDialog::showRows(std::vector<CustomerPojo> list)
{
    m_rows->setCustomers(std::move(list));
    // Reads the customers back from the widget, since the list argument has been moved from.
    m_rows->setVisible(!m_rows->customers().empty());
    m_rows->setFixedHeight(m_rows->heightFor(m_maxRowsHeight));
}

void SearchCustDialog::fitToWindow(const QWidget *window)
{
    const int maxW = int(DimenHelper::contextBoxWidth(window, QStringLiteral("max")));
    // Capped at maxW so that the minimum width cannot exceed the maximum. For the height, a screen
    // 1000 high leaves the rows 650 - 150 = 500, and one 300 high would leave 45, so the floor of
    // 80 applies.
    setMinimumWidth(std::min(int(DimenHelper::minDialogWidth(window)), maxW));
    setMaximumWidth(maxW);
    // The whole dialog stays within 65 % of the screen's height.
    m_maxRowsHeight = std::max(80, int(trevko::screenSize(window).height() * 0.65) - 150);
    m_rows->setFixedHeight(m_rows->heightFor(m_maxRowsHeight));
}

QCoro::Task<void> SearchCustDialog::searchCust()
{
    const QString typed = m_search->text();
    if (typed.isEmpty() || m_busy) co_return;
    // The dialog can be destroyed during any of the waits below, so self is tested after each one
    // before a member is touched.
    QPointer<SearchCustDialog> self(this);
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
    m_busy = true;
    std::vector<CustomerPojo> found = co_await authenticationAPI::searchCustomer(this, typed);
    if (!self) co_return;
    // Only the server request counts as busy; the flag is already clear while the follow-up
    // dialogs are open.
    m_busy = false;
    // Has to be taken before the move on the next line empties the vector.
    const bool none = found.empty();
    showRows(std::move(found));
    if (!none) co_return;
    const DialogResult answer = co_await trevkoAlert::openAlertDialog(this, new AddCustAlert, true);
    if (!self || !answer) co_return; // no answer: stay, with the empty list
    if (!answer->toBool()) {
        trevkoNav::closeDialog(this);
        co_return;
    }
    const std::optional<CustomerPojo> added = co_await AddCustomerDialog::open(this, typed);
    if (!self || !added) co_return;
    trevkoNav::closeDialog(this, QVariant::fromValue(*added));
}

QCoro::Task<std::optional<CustomerPojo>> SearchCustDialog::open(QWidget *context)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, new SearchCustDialog, true);
    // A dialog closed without a customer yields no value or one of another type; both become
    // nullopt.
    if (r && r->metaType() == QMetaType::fromType<CustomerPojo>()) co_return r->value<CustomerPojo>();
    co_return std::nullopt;
}

namespace {

// Runs during static initialisation, which makes the dialog available by name. This route hands on
// the raw DialogResult, unlike open().
const bool kInstalled = [] {
    billingdlg::install(QStringLiteral("SearchCustDialog"), [](QWidget *ctx, QVariantMap) -> QCoro::Task<DialogResult> {
        const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, new SearchCustDialog, true);
        co_return r;
    });
    return true;
}();

} // namespace
