#pragma once
// The controls of a customer form's custom fields. Every input lands in the
// field's edit state at once and the host redraws through `refresh`; the
// host turns the edit states into stored values when it saves.
//
// Edit state by kind: an editable text for "input", "number", "textarea",
// "date_picker" and "date_time_picker"; the chosen option's text for
// "radio_button"; the chosen option texts for "checkbox".

#include "model/customer_records.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class CustomField {
public:
    // A column with one control per field (each with a bottom gap of 15).
    // `fields` stays the host's; the controls write into it.
    QWidget *customFieldUI(QWidget *context, std::vector<FieldPojo> *fields, std::function<void()> refresh);

    QWidget *textField(int index);
    QWidget *selectField(int index);
    QWidget *optionsUI(int index);
    QCoro::Task<void> selectDate(int index, bool tmPicker = false);

    // The edit state read as a text / as a list of texts.
    static QString stateText(const FieldPojo &f);
    static QStringList stateList(const FieldPojo &f);

private:
    FieldPojo *field(int index);
    QPointer<QWidget> m_context;
    std::vector<FieldPojo> *m_fields = nullptr;
    std::function<void()> m_refresh;
};
