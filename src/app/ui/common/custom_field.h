#pragma once
// The controls of a customer form's custom fields. Every input lands in the
// field's edit state at once and the host redraws through `refresh`; the
// host turns the edit states into values when it saves (collect), fills
// them from a found customer (fill) and sends them (toWire).
//
// Edit state by kind: an editable text for "input", "number", "textarea",
// "date_picker" and "date_time_picker"; the chosen option's text for
// "radio_button"; the chosen option texts for "checkbox".
//
// The forms differ only in the look of option groups and in the date an
// empty date field's picker opens on:
// - add (add customer, edit order customer, points loyalty): "name:" above
//   the radio buttons or check boxes in portrait, beside them in landscape;
//   the picker opens on today;
// - checkout: a section title over a wrapping row of chips; the picker opens
//   on yesterday, and a field text "null" counts as empty;
// - card (card membership): a section title with a list icon and a wrapping
//   row of chips, above them in portrait, beside them in landscape; today.

#include "model/customer_records.h"
#include "rules/customer_form.h"

#include <QDate>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class CustomField {
public:
    enum class Style { add, checkout, card };

    explicit CustomField(Style style = Style::add) : m_style(style) {}
    Style style() const { return m_style; }

    // A column with one control per field (each with a bottom gap of 15).
    // `fields` stays the host's; the controls write into it.
    QWidget *customFieldUI(QWidget *context, std::vector<FieldPojo> *fields, std::function<void()> refresh);

    QWidget *textField(int index);
    QWidget *selectField(int index);
    QWidget *optionsUI(int index);
    QCoro::Task<void> selectDate(int index, bool tmPicker = false);

    // The birth-date picking of the customer forms: opens on `current` (or
    // today), from 1 January 1800 to today; the chosen day, or nothing.
    static QCoro::Task<std::optional<QDate>> selectBirthDate(QWidget *context, std::optional<QDate> current);

    // The edit state read as a text / as a list of texts.
    static QString stateText(const FieldPojo &f);
    static QStringList stateList(const FieldPojo &f);

    // The values at save, the fill from a customer and the wire text; they
    // touch no control (see rules/customer_form.h).
    static customerForm::Collected collect(std::vector<FieldPojo> &fields) { return customerForm::collect(fields); }
    static void fill(std::vector<FieldPojo> &fields, const std::optional<std::vector<FieldPojo>> &stored)
    {
        customerForm::fill(fields, stored);
    }
    static QString toWire(const std::vector<FieldPojo> &fields) { return customerForm::toWire(fields); }

private:
    FieldPojo *field(int index);
    bool portrait() const;
    Style m_style;
    QPointer<QWidget> m_context;
    std::vector<FieldPojo> *m_fields = nullptr;
    std::function<void()> m_refresh;
};
