/*
 * Lists countries that match a search text and closes with a code of the picked one. fill() runs
 * for each change of the text and rebuilds the list widget and m_shown together, so row n of the
 * widget is the country at index m_shown[n] of countrycodes::all(). pick() relies on that pairing.
 * m_byIso decides both how the stored value is looked up and which code is handed back.
 */
#include "ui/settings/country_picker_dialog.h"

#include "rules/country_codes.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"

#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

CountryPickerDialog::CountryPickerDialog(const QString &stored, QWidget *parent)
    : SettingsDialogFrame(QStringLiteral("CountryPickerDialog"), tr_("country_code"), parent), m_stored(stored.trimmed())
{
    const auto &t = trevko::theme();
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("countrySearch"));
    m_search->setPlaceholderText(tr_("txt_search"));
    m_search->addAction(trevko::icon(QStringLiteral("search"), 18, t.hint), QLineEdit::LeadingPosition);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                                           "border-radius: 6px; padding: 6px; font-size: 14px; }")
                                .arg(trevko::css(t.pageBg), trevko::css(t.onSurface), trevko::css(t.divider)));
    body()->addWidget(m_search);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("countryList"));
    m_list->setMinimumHeight(360);
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: %1; color: %2; border: none; font-size: 15px; }"
                                         "QListWidget::item { padding: 8px 4px; border-bottom: 1px solid %3; }"
                                         "QListWidget::item:selected { background: %4; color: %2; }")
                              .arg(trevko::css(t.surface), trevko::css(t.onSurface), trevko::css(t.divider),
                                   trevko::css(trevko::withOpacity(trevko::baseColor(), 0.18))));
    body()->addWidget(m_list, 1);
    connect(m_search, &QLineEdit::textChanged, this, &CountryPickerDialog::fill);
    // Activation covers the Enter key; the click signal below covers a single click on platforms
    // where that does not activate an item.
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { pick(m_list->row(item)); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { pick(m_list->row(item)); });
    fill(QString());
}

CountryPickerDialog *CountryPickerDialog::byIso(const QString &iso)
{
    // The constructor has already filled the list with m_byIso still false, so it looked the ISO
    // code up as a dial code. Filling again after the flag is set marks the right country. The
    // dialog is returned without a parent.
    auto *d = new CountryPickerDialog(iso);
    d->m_byIso = true;
    d->fill(d->m_search->text());
    return d;
}

void CountryPickerDialog::fill(const QString &query)
{
    // The rows and m_shown must be replaced in the same call; otherwise a tap would pick the
    // country of another row.
    m_list->clear();
    m_shown = countrycodes::search(query);
    const auto &all = countrycodes::all();
    // This is an index into the full list, not a row. With m_shown = {4, 17} and initial = 17 the
    // second row becomes current; if the search leaves 17 out, no row is made current here. Since
    // it is looked up on each fill, the mark comes back when the country is shown again.
    const int initial = m_byIso ? countrycodes::indexOfIso(m_stored) : countrycodes::indexOfDialCode(m_stored);
    for (int i : m_shown) {
        const countrycodes::Country &c = all[size_t(i)];
        auto *item = new QListWidgetItem(QStringLiteral("%1   %2   %3").arg(QString::fromLatin1(c.iso), c.name,
                                                                           QString::fromLatin1(c.dialCode)),
                                         m_list);
        if (i == initial) {
            m_list->setCurrentItem(item);
            m_list->scrollToItem(item, QAbstractItemView::PositionAtCenter);
        }
    }
}

void CountryPickerDialog::pick(int row)
{
    if (row < 0 || row >= int(m_shown.size())) return;
    // Goes from the row to the index in the full list, then to the country: row 1 with m_shown =
    // {4, 17} is country 17.
    const countrycodes::Country &c = countrycodes::all()[size_t(m_shown[size_t(row)])];
    trevkoNav::closeDialog(this, QVariant(QString::fromLatin1(m_byIso ? c.iso : c.dialCode)));
}
