#pragma once
// Pieces the customer forms build from: a labelled text field bound to a
// controller, the required-text check, a pair of fields side by side in
// landscape, the birth-date text, and the host of the custom-field column
// that redraws it in place.

#include "model/customer_records.h"
#include "ui/common/custom_field.h"
#include "ui/common/trevko_text_field.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QPushButton;
class QBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace customerui {

// A text field labelled with the translation of `labelKey`, bound to `ctrl`.
TrevkoTextField *field(const QString &labelKey, const QString &objectName, TextController *ctrl,
                       TextFieldOpts opts = {});
// The translation of `messageKey` for an empty text while `required()` holds.
Validator requiredText(const QString &messageKey, std::function<bool()> required = {});
// Two widgets beside each other in landscape, one above the other in portrait.
QBoxLayout *pair(QWidget *first, QWidget *second);
void setPortrait(QBoxLayout *pairLayout, bool portrait);
// The pair of the read-only birth date field (a tap runs `pickBirthDate`;
// `birthField` is set to it) and the e-mail field bound to `email`.
QBoxLayout *birthAndEmail(TrevkoTextField *&birthField, TextController *email, std::function<void()> pickBirthDate);
// True when the window of `w` is not wider than it is high.
bool isPortrait(const QWidget *w);
// A birth date as the forms show it ("dd/MM/yyyy"), or "".
QString birthText(const std::optional<QDate> &date);
// A customer's stored birth date ("yyyy-MM-dd"); nothing when it is blank,
// "null" or not a date.
std::optional<QDate> birthDateOf(const CustomerPojo &c);
// The address a form shows: the first saved address, else the address text.
QString addressOf(const CustomerPojo &c);
// The inputs of a form that a customer look-up fills (any may be left out).
// fill() puts a found customer in every one, emptying those the customer has
// no value for; nobodyFound() empties what the last fill put there and keeps
// the searched text, so a new phone never goes out with the details of the
// customer shown before. Text typed with no look-up before stays. A form
// that keeps more of what a look-up found (the customer itself, a list read
// for it) empties that in `emptied`, which nobodyFound() runs with the fields.
class LookupFill {
public:
    TextController *name = nullptr;
    TextController *phone = nullptr;
    TextController *email = nullptr;
    TextController *address = nullptr;
    TextController *tax = nullptr;
    std::optional<QDate> *birth = nullptr;
    std::vector<FieldPojo> *custom = nullptr;
    std::function<void()> emptied;

    void fill(const CustomerPojo &c);
    void nobodyFound(const QString &searched);
    bool filled() const { return m_filled; }

private:
    bool m_filled = false;
};
// The read-only birth date field showing `birth`; a tap runs `pick`.
TrevkoTextField *birthField(const std::optional<QDate> &birth, std::function<void()> pick);
// The text button beside the address that picks another saved address.
QPushButton *changeAddressButton(const QString &text, QWidget *parent, std::function<void()> change);
// The scrolling area of a form, on the dialog's own background.
QScrollArea *formScroll(QWidget *form, QWidget *parent);
// Makes the area as tall as its form, up to maxHeight (then it scrolls).
void fitScroll(QScrollArea *scroll, int maxHeight);
// A translated toast over the dialog.
void toast(QWidget *context, const QString &text);
// A card number read by the barcode scanner screen; nothing when it was left.
QCoro::Task<std::optional<QString>> scanCardNumber(QWidget *context);

// The custom-field column of a form: built once the definitions are known
// and drawn anew in place whenever an option or a date changes.
class CustomFieldsHost : public QWidget {
    Q_OBJECT
public:
    CustomFieldsHost(CustomField::Style style, std::vector<FieldPojo> *fields, QWidget *parent = nullptr);
    void redraw();
    QWidget *column() const { return m_column; }

private:
    CustomField m_cf;
    std::vector<FieldPojo> *m_fields;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_column;
};

} // namespace customerui
