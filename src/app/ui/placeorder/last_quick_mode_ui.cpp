/*
 * Copies the last quick sale from a stored JSON setting into three text fields and draws them as a
 * strip. getData() reads the setting and then calls redraw(), which hides the strip as long as
 * there is no order number. The constructor draws the empty state, hands the host a reload
 * callback and loads once itself. Later updates come through that callback, which does nothing
 * once the strip is gone.
 */
#include "ui/placeorder/last_quick_mode_ui.h"

#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "rules/print_format.h"
#include "model/record_rules.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// Takes the guarded pointer by value, so it is kept in the coroutine's own frame. The host may
// keep the callback longer than the strip lives, hence the check before the first use.
QCoro::Task<void> reloadStrip(QPointer<LastQuickModeUI> strip)
{
    if (!strip) co_return;
    QCoro::Task<void> load = strip->getData();
    co_await load;
}
} // namespace

LastQuickModeUI::LastQuickModeUI(const std::function<void(Reload)> &refreshLQMFun, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("lastQuickModeUI"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    m_icon = new QLabel(QString(QChar(0xE889)), this); // history icon of the Material font
    m_icon->setFont(QFont(QStringLiteral("Material Icons")));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("lqmLabel"));
    m_amountLabel = new QLabel(this);
    m_amountLabel->setObjectName(QStringLiteral("lqmAmount"));
    QFont big = m_amountLabel->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    m_amountLabel->setFont(big);
    m_amountLabel->setAlignment(Qt::AlignCenter);
    auto *right = new QVBoxLayout;
    m_tokenChip = new QLabel(this);
    m_tokenChip->setObjectName(QStringLiteral("lqmToken"));
    m_tokenChip->setStyleSheet(QStringLiteral("border:1px solid #999;border-radius:8px;padding:0 6px;"));
    m_orderLabel = new QLabel(this);
    m_orderLabel->setObjectName(QStringLiteral("lqmOrderNo"));
    QFont small = m_orderLabel->font();
    // Two points smaller, but not below 6: a size of 9 gives 7, and 7 gives 6. The floor also
    // covers pointSize() returning -1 for a font set in pixels.
    small.setPointSize(std::max(6, small.pointSize() - 2));
    m_orderLabel->setFont(small);
    m_tokenChip->setFont(small);
    right->addWidget(m_tokenChip, 0, Qt::AlignRight);
    right->addWidget(m_orderLabel, 0, Qt::AlignRight);
    row->addWidget(m_icon);
    row->addWidget(m_label);
    row->addWidget(m_amountLabel, 1);
    row->addLayout(right);
    redraw();

    QPointer<LastQuickModeUI> self(this);
    const Reload reload = [self]() { return reloadStrip(self); };
    if (refreshLQMFun) refreshLQMFun(reload);
    // QCoro tasks start at once and getData() never suspends, so the stored sale is already drawn
    // when the constructor returns.
    getData();
}

QCoro::Task<void> LastQuickModeUI::getData()
{
    const QString text = KeyConst::retriveString(QStringLiteral("last_quick_order"));
    if (!text.isEmpty()) {
        try {
            const Json j = rec::parse(text);
            if (j.is_object()) {
                // A missing amount counts as "0", while a missing or null token or order number
                // becomes empty. An empty setting, or JSON that is not an object, leaves the
                // earlier values in place.
                m_amount = j.contains("amount") ? rec::textForm(j["amount"]) : QStringLiteral("0");
                m_token = j.contains("token") && !j["token"].is_null() ? rec::textForm(j["token"]) : QString();
                m_orderNo = j.contains("order_no") && !j["order_no"].is_null() ? rec::textForm(j["order_no"]) : QString();
            }
        } catch (const std::exception &e) {
            // Only the checkout writes it; keep what is shown.
            qWarning().noquote() << "last_quick_order unreadable:" << e.what();
        }
    }
    redraw();
    co_return;
}

void LastQuickModeUI::redraw()
{
    // The order number alone decides; an amount or token without one stays hidden.
    const bool shown = !m_orderNo.isEmpty();
    setVisible(shown);
    setMaximumHeight(shown ? QWIDGETSIZE_MAX : 0);
    if (!shown) return;
    m_label->setText(AppLocalizations::of(this).translate(QStringLiteral("last_quick_order")));
    const PrintFormat format(this);
    m_amountLabel->setText(KeyConst::retriveString(QStringLiteral("currency")) + QLatin1Char(' ') +
                           format.setFormat(m_amount));
    m_tokenChip->setText(m_token);
    m_tokenChip->setVisible(!m_token.isEmpty());
    m_orderLabel->setText(QStringLiteral("#") + m_orderNo);
}
