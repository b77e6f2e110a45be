#pragma once
// The change of one membership card's wallet on the outlet server: a top-up
// (optionally with a slip), a refund, or the correction or deletion of a
// ledger entry. Route "WalletBalance"; the top-up answers its result map
// (with "result" "added"), the other changes the text "added", the back
// arrow nothing. An entry tied to an order is shown read-only; an unknown
// task shows a notice and changes nothing.

#include "model/customer_records.h"
#include "model/master_records.h"
#include "model/record_rules.h"
#include "rules/wallet_rules.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QBoxLayout;
class QVBoxLayout;
class TextController;
class TrevkoTextField;
class TrevkoKeyPad1;

class WalletBalanceScreen : public QWidget {
    Q_OBJECT
public:
    WalletBalanceScreen(QString tag, QString cardId, CustomerPojo cust, std::optional<QString> cardNo,
                        std::optional<LedgerPojo> ledger, std::optional<QString> currentBal, QWidget *parent = nullptr);

    walletRules::Tag tag() const { return m_tag; }
    bool editable() const { return walletRules::editable(m_tag, m_ledger); }
    QString amount() const;
    void setAmount(const QString &text);
    const std::vector<PaymentMode> &paymentTypes() const { return m_types; }
    const std::optional<PaymentMode> &chosenType() const { return m_chosen; }
    // A tap on the chip of that payment type.
    void tapType(int index);

    // The buttons.
    QCoro::Task<void> saveClick(bool print);
    QCoro::Task<void> updateClick();
    QCoro::Task<void> deleteClick();

    QCoro::Task<void> addBal(bool print);
    QCoro::Task<void> refundBal();
    QCoro::Task<void> editBal();
    QCoro::Task<void> delBal();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void getData();
    void redraw();
    QWidget *formUI(QWidget *parent);
    QWidget *payModeUI(QWidget *parent);
    QWidget *keyPadUI(QWidget *parent);
    QWidget *btnUI(QWidget *parent);
    void toast(const QString &key);
    void close(const QVariant &answer);

    walletRules::Tag m_tag;
    QString m_tagText;
    QString m_cardId;
    CustomerPojo m_cust;
    std::optional<QString> m_cardNo;
    std::optional<LedgerPojo> m_ledger;
    std::optional<QString> m_currentBal;
    std::vector<PaymentMode> m_types;
    std::optional<PaymentMode> m_chosen;
    TextController *m_amount;
    TextController *m_comment;
    bool m_portrait = true;
    bool m_busy = false;

    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_form;
    QPointer<QWidget> m_chips;
};
