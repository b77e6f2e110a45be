/*
 * Asks for a GST number, sends it to the server through orderAPI::getGSTData and closes only when
 * the reply reports success. A failed search leaves the dialog open for another try. The reply
 * travels through the dialog result as JSON text, which search() writes and open() parses back.
 */
#include "ui/placeorder/search_gst_dialog.h"
#include "model/bounded_json.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/reply_message.h"
#include "apis/order_api_invoice.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

SearchGSTDialog::SearchGSTDialog(QWidget *parent) : AlertFrame(parent)
{
    setObjectName(QStringLiteral("SearchGSTDialog"));
    setMinimumWidth(360);
    column()->addWidget(AlertDialogStyle::title(this, trevko::tr(QStringLiteral("search_gst_no")), QStringLiteral("search")));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("gstNo"));
    m_field->setPlaceholderText(trevko::tr(QStringLiteral("txt_gst_number")));
    // Letters are entered as capitals.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &t) {
        // textEdited fires for typing but not for setText(), so the rewrite does not call this
        // handler again. setText() moves the cursor to the end, so its place is put back: a letter
        // typed in the middle of a number leaves the cursor right behind it.
        const QString up = t.toUpper();
        if (up != t) {
            const int pos = m_field->cursorPosition();
            m_field->setText(up);
            m_field->setCursorPosition(pos);
        }
    });
    column()->addWidget(m_field);
    auto *btn = new QPushButton(trevko::tr(QStringLiteral("search_gst_no")), this);
    btn->setObjectName(QStringLiteral("search"));
    connect(btn, &QPushButton::clicked, this, [this] { search(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { search(); });
    column()->addWidget(btn);
}

QCoro::Task<void> SearchGSTDialog::search()
{
    // The dialog can be closed and destroyed while the request is awaited, so no member may be
    // touched after it before self is checked.
    QPointer<SearchGSTDialog> self(this);
    const QString number = m_field->text();
    if (number.isEmpty()) {
        ApiResponse().showMsg(this, trevko::tr(QStringLiteral("empty_search")));
        co_return;
    }
    m_field->clearFocus();
    Json reply = co_await orderAPI::getGSTData(number, this);
    if (!self) co_return;
    // The reply must be an object whose success reads as the text "1"; a missing field counts as a
    // failure.
    if (!reply.is_object() || !reply.contains("success") || rec::textForm(reply, "success") != QLatin1String("1")) {
        // No network and failed calls were told by the request routine; a
        // number the server does not know is told here, the dialog stays.
        const std::optional<int64_t> code = api::successCode(reply);
        if (code != 101 && code != 102) {
            const QString message = api::replyMessage(reply);
            ApiResponse().showMsg(this, message.isEmpty() ? trevko::tr(QStringLiteral("txt_no_data")) : message);
        }
        co_return;
    }
    // Adds the number that was sent, copied before the wait, and not what the field may hold by
    // now.
    reply["gstNo"] = ss(number);
    trevkoNav::closeDialog(this, QVariant(QString::fromStdString(reply.dump())));
}

QCoro::Task<std::optional<Json>> SearchGSTDialog::open(QWidget *context)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, new SearchGSTDialog, false);
    if (!r) co_return std::nullopt;
    // Text that does not parse to a JSON object gives the caller the same empty answer as closing
    // the dialog.
    const Json j = rec::parseBoundedOrDiscarded(r->toString().toStdString());
    if (!j.is_object()) co_return std::nullopt;
    co_return j;
}
