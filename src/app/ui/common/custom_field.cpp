/*
 * Builds a column of form controls from a vector of FieldPojo records and writes what the user
 * enters straight back into each record's inputState. customFieldUI keeps the context, the vector
 * and the refresh callback, then makes a text field or a group of options per record; their
 * handlers find the record again by index. Option taps and picked dates call refresh after storing
 * the value, typing does not. selectDate is a coroutine that waits for the date and time pickers,
 * while selectBirthDate only returns a date and touches no record.
 */
#include "ui/common/custom_field.h"

#include "helper/clock.h"
#include "ui/common/flow_layout.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/trevko_check_box.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_radio.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// These patterns both write a picked value into the field and read it back when the picker opens
// again, so a change here makes values stored in the old form unreadable to selectDate.
const QString kDate = QStringLiteral("yyyy-MM-dd");
const QString kDateTime = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The date kinds count as text too: they are shown as read-only text fields that open a picker.
bool isTextKind(const QString &k)
{
    return k == QLatin1String("input") || k == QLatin1String("number") || k == QLatin1String("textarea") ||
           k == QLatin1String("date_picker") || k == QLatin1String("date_time_picker");
}

bool isChoiceKind(const QString &k) { return k == QLatin1String("radio_button") || k == QLatin1String("checkbox"); }

void dropFocus()
{
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
}
} // namespace

// inputState holds either a text or a list. A record that holds the list reads as empty here, and
// stateList does the same for one that holds a text.
QString CustomField::stateText(const FieldPojo &f)
{
    if (const auto *s = std::get_if<QString>(&f.inputState)) return *s;
    return QString();
}

QStringList CustomField::stateList(const FieldPojo &f)
{
    if (const auto *l = std::get_if<QStringList>(&f.inputState)) return *l;
    return {};
}

// Null without a vector or for an index out of range. The pointer leads into the vector itself, so
// it must not be kept across anything that may resize it, such as a wait for a picker.
FieldPojo *CustomField::field(int index)
{
    if (!m_fields || index < 0 || index >= int(m_fields->size())) return nullptr;
    return &(*m_fields)[size_t(index)];
}

// The vector is kept by pointer, not copied, so it has to outlive the controls made here. The
// returned column has no parent; the caller takes it over.
QWidget *CustomField::customFieldUI(QWidget *context, std::vector<FieldPojo> *fields, std::function<void()> refresh)
{
    m_context = context;
    m_fields = fields;
    m_refresh = std::move(refresh);
    auto *col = new QWidget;
    col->setObjectName(QStringLiteral("customFields"));
    auto *lay = new QVBoxLayout(col);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(15);
    for (int i = 0; fields && i < int(fields->size()); ++i) {
        const FieldPojo &f = (*fields)[size_t(i)];
        const QString kind = f.fieldType.value_or(QString());
        QWidget *w = nullptr;
        if (isTextKind(kind)) w = textField(i);
        else if (isChoiceKind(kind) && f.optionsData) w = selectField(i);
        if (!w) continue; // unknown kinds and choices without options show nothing
        // The number is the record's index, not a count of the controls shown: if record 1 is
        // skipped, record 2 is still field2.
        w->setObjectName(QStringLiteral("field%1").arg(i));
        lay->addWidget(w);
    }
    return col;
}

QWidget *CustomField::textField(int index)
{
    FieldPojo *f = field(index);
    if (!f) return nullptr;
    const QString kind = f->fieldType.value_or(QString());
    // Only the value 1 makes a field required; a missing flag counts as 0.
    const bool required = f->isRequired.value_or(0) == 1;
    TextFieldOpts o;
    o.val = stateText(*f);
    o.validatorFun = [required](const QString &t) -> std::optional<QString> {
        if (required && t.isEmpty()) return trevko::tr(QStringLiteral("empty_value"));
        return std::nullopt;
    };
    auto *fields = m_fields;
    // Captures the vector and the index instead of a pointer to the record, which a resize would
    // leave dangling. A change for an index past the end is dropped.
    o.onChange = [fields, index](const QString &t) {
        if (fields && index < int(fields->size())) (*fields)[size_t(index)].inputState = t;
    };
    if (kind == QLatin1String("number")) {
        o.textInputType = KeyboardKind::Number;
    } else if (kind == QLatin1String("textarea")) {
        o.textInputType = KeyboardKind::Multiline;
        o.minLine = 3;
        o.maxLine = 5;
    } else if (kind == QLatin1String("date_picker") || kind == QLatin1String("date_time_picker")) {
        // Typing is blocked so that new text comes from selectDate in the right pattern. The click
        // handler captures this, so the CustomField must live as long as the text field.
        o.isReadOnly = true;
        const bool tm = kind == QLatin1String("date_time_picker");
        o.onClick = [this, index, tm] { selectDate(index, tm); };
    }
    return new TrevkoTextField(f->fieldName.value_or(QString()), o);
}

bool CustomField::portrait() const
{
    const QSize s = trevko::screenSize(m_context);
    // A square screen counts as portrait, which stacks the label above its options.
    return s.width() <= s.height();
}

QWidget *CustomField::selectField(int index)
{
    FieldPojo *f = field(index);
    if (!f) return nullptr;
    const QString name = f->fieldName.value_or(QString());
    const bool radio = f->fieldType.value_or(QString()) == QLatin1String("radio_button");
    auto *w = new QWidget;
    // The checkout look always stacks; the others sit side by side in landscape.
    const bool beside = m_style != Style::checkout && !portrait();
    auto *lay = new QBoxLayout(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, w);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(beside ? 10 : 5);
    QWidget *label = nullptr;
    if (m_style == Style::add) {
        auto *l = new QLabel(name + QLatin1Char(':'), w);
        l->setStyleSheet(QStringLiteral("color: %1; font-size: 18px;").arg(trevko::css(trevko::theme().onSurface)));
        label = l;
    } else {
        const QString icon = m_style == Style::card ? QStringLiteral("list")
                             : radio              ? QStringLiteral("radio_button_checked")
                                                  : QStringLiteral("check_box");
        label = new ItemMasterSectionTitle(name, icon, w);
    }
    label->setObjectName(QStringLiteral("fieldLabel"));
    lay->addWidget(label, 0, Qt::AlignTop);
    if (QWidget *opts = optionsUI(index)) {
        opts->setParent(w);
        lay->addWidget(opts, 1);
    }
    return w;
}

QWidget *CustomField::optionsUI(int index)
{
    FieldPojo *f = field(index);
    if (!f || !f->optionsData) return nullptr;
    const bool radio = f->fieldType.value_or(QString()) == QLatin1String("radio_button");
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("options"));
    QLayout *lay = nullptr;
    QHBoxLayout *row = nullptr;
    if (m_style == Style::add) {
        row = new QHBoxLayout(w);
        row->setSpacing(16);
        lay = row;
    } else {
        lay = new FlowLayout(8, 8, w);
    }
    lay->setContentsMargins(0, 0, 0, 0);
    // The handler holds its own copies of the vector pointer and the callback, so a tap does not
    // read this CustomField's members.
    auto *fields = m_fields;
    auto refresh = m_refresh;
    // A tap on the chosen radio option keeps it chosen; a tick flips.
    auto choose = [fields, index, refresh, radio](const QString &text) {
        dropFocus();
        FieldPojo &fp = (*fields)[size_t(index)];
        if (radio) {
            fp.inputState = text;
        } else {
            QStringList l = stateList(fp);
            // Ticks are kept in the order they were made: with A and B stored, a tap on A leaves
            // B, and another tap on A gives B, A.
            if (l.contains(text)) l.removeAll(text);
            else l.append(text);
            fp.inputState = l;
        }
        // Comes last, once the state is stored, since a redraw may replace the control that was
        // tapped.
        if (refresh) refresh();
    };
    int n = 0;
    for (const OptionsData &opt : *f->optionsData) {
        const QString text = opt.optionText.value_or(QString());
        // Options are matched by their text, so two options with the same text are shown selected
        // together.
        const bool selected = radio ? stateText(*f) == text : stateList(*f).contains(text);
        auto tap = [choose, text] { choose(text); };
        QWidget *c = nullptr;
        if (m_style != Style::add)
            c = new ItemMasterChip(text, selected, tap);
        else if (radio)
            c = new TrevkoRadio(selected, text, 18, tap);
        else
            c = new TrevkoCheckBox(selected, text, 18, 400, tap, true);
        c->setObjectName(QStringLiteral("option%1").arg(n++));
        c->setParent(w);
        lay->addWidget(c);
    }
    // The stretch takes up the spare width and keeps the options together at the start of the row.
    if (row) row->addStretch(1);
    return w;
}

QCoro::Task<void> CustomField::selectDate(int index, bool tmPicker)
{
    dropFocus();
    FieldPojo *f = field(index);
    if (!f) co_return;
    const QString pattern = tmPicker ? kDateTime : kDate;
    const QString current = stateText(*f);
    const QDateTime now = clockNow();
    // An empty field opens on yesterday at midnight (checkout) or on the
    // present; a field that holds a date that reads opens on it.
    QDateTime start = m_style == Style::checkout ? QDateTime(now.date().addDays(-1), QTime(0, 0)) : now;
    // In the checkout style the literal text "null" also counts as an empty field.
    const bool empty = current.isEmpty() || (m_style == Style::checkout && current == QLatin1String("null"));
    if (!empty) {
        // The whole text must fit the pattern: a date without a time in a date_time_picker field
        // does not parse, and the default start stays.
        const QDateTime parsed = QDateTime::fromString(current, pattern);
        if (parsed.isValid()) start = parsed;
    }
    // A date after the present opens on the present (the picker clamps it).
    std::vector<FieldPojo> *fields = m_fields;
    auto refresh = m_refresh;
    QPointer<QWidget> context = m_context;
    // Tells a context that was null from the start, which is allowed, from one destroyed during
    // the wait, which ends the coroutine. After the first wait only locals are used, no members.
    const bool hadContext = !context.isNull();
    const std::optional<QDate> initial = start.date();
    const std::optional<QDate> first = QDate(1800, 1, 1);
    const std::optional<QDate> last = now.date();
    QWidget *over = context;
    const std::optional<QDate> picked = co_await trevkoCustom::chooseDate(over, initial, first, last);
    // The host form (and its fields) may be gone.
    if (hadContext && !context) co_return;
    // No picked date leaves the field as it was. The index is checked again because the vector may
    // have shrunk during the wait.
    if (!picked || !fields || index >= int(fields->size())) co_return;
    // The date is stored at midnight before the time is asked for, so leaving the time picker
    // without a choice keeps the date with 00:00:00. Choosing 14:35 then changes that to 14:35:00.
    QDateTime chosen(*picked, QTime(0, 0));
    (*fields)[size_t(index)].inputState = chosen.toString(pattern);
    if (refresh) refresh();
    if (!tmPicker) co_return;
    QWidget *over2 = context;
    // Opens on the time of start, the field's earlier value or the default, not on the midnight
    // just stored.
    const std::optional<QTime> time = co_await trevkoCustom::chooseTime(over2, start);
    // Both the refresh above and the second wait may have removed the form, so the same checks are
    // made again.
    if (hadContext && !context) co_return;
    if (!time || index >= int(fields->size())) co_return;
    chosen.setTime(QTime(time->hour(), time->minute(), 0));
    (*fields)[size_t(index)].inputState = chosen.toString(kDateTime);
    if (refresh) refresh();
}

QCoro::Task<std::optional<QDate>> CustomField::selectBirthDate(QWidget *context, std::optional<QDate> current)
{
    dropFocus();
    const QDate today = clockNow().date();
    // Without a current date the picker opens on today, which is also the last day offered. The
    // caller gets an empty result when no date is picked.
    const std::optional<QDate> initial = current.value_or(today);
    const std::optional<QDate> first = QDate(1800, 1, 1);
    const std::optional<QDate> last = today;
    const std::optional<QDate> picked = co_await trevkoCustom::chooseDate(context, initial, first, last);
    co_return picked;
}
