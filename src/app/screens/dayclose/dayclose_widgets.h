#pragma once
// Small pieces the day close, cash and deposit screens share: their app
// bar, cards, label rows, the currency text and the toast.

#include "model/record_rules.h"

#include <QColor>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>

class QFrame;
class QVBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace dayCloseUi {

QString tk(const char *key);
// The currency text of the billing settings: the setting "currency" and a blank.
QString currencyText();
void toast(QWidget *context, const QString &text);

// The bar: back control (closes the route, or runs onBack), icon and title, and an optional action.
QWidget *appBar(const QString &title, const QString &icon, QWidget *context, QWidget *action = nullptr,
                std::function<void()> onBack = {});
QFrame *card(const char *name, QWidget *parent = nullptr);
// A faint fill for a chip on a card, in the theme.
QColor quietFill();
// The style of a secondary grey text on a card (a currency prefix, a note).
QString mutedText();
QLabel *label(const QString &text, const char *name, const QString &style = {}, QWidget *parent = nullptr);
// The typed amount as it is sent, or nothing when `error` now shows why it is refused.
std::optional<QString> checkedAmount(const QString &typed, QLabel *error);
QWidget *heading(const QString &icon, const QString &title, const QString &sub, QWidget *parent);
QPushButton *filled(const QString &text, const QString &icon, const char *name, const QColor &fill,
                    QWidget *parent = nullptr);
QPushButton *outlined(const QString &text, const QString &icon, const char *name, const QColor &colour,
                      QWidget *parent = nullptr);
// A label-value row; the value label is named "rowValue", the label "rowLabel".
QWidget *valueRow(const QString &label, const QString &value, QWidget *parent, const QString &valueStyle = {});

// Before a screen builds its body again: the fields in keep outlive the old
// body (hidden, back with the screen), which leaves the layout; body is null.
void dropBody(QWidget *screen, QVBoxLayout *root, QWidget *&body, std::initializer_list<QWidget *> keep = {});
// The body of a reply not in hand yet ("loading"), of "success" 101 (the
// no-network panel, retry behind its button), 102 (the error text,
// "errorText") or any other "success" but 1 (the refusal); null for a reply
// with content.
QWidget *replyStateBody(const std::optional<Json> &reply, std::function<void()> retry, QWidget *context);
// A read the server refused, in place of its figures: its reason
// ("errorText") and a retry ("retryBtn").
QWidget *refusalBody(const Json &reply, std::function<void()> retry);

} // namespace dayCloseUi

#include "model/report_records.h"
#include <vector>

namespace dayCloseUi {
// The payment panel of a local summary: the count lines bare, the others as amounts.
QWidget *paymentPanel(const std::vector<PayModeSale> &lines, const QString &currency, QWidget *context);
// An item (or category) panel: name, "x" quantity and the amount.
QWidget *itemPanel(const QString &title, const char *name, const std::vector<RItemSalePojo> &lines,
                   const QString &currency, QWidget *context);
} // namespace dayCloseUi
