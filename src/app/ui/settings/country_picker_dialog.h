#pragma once
// The dial-code picker: a searchable list of countries with their ISO codes,
// names and dial codes. Closes with the picked country's dial code ("+91"),
// or, for a picker made with byIso, its ISO code ("IN", which also tells
// apart countries sharing a dial code); nothing when closed or tapped beside.

#include "ui/settings/settings_dialog_frame.h"

#include <vector>

class QLineEdit;
class QListWidget;

class CountryPickerDialog : public SettingsDialogFrame {
    Q_OBJECT
public:
    // `stored`: the dial code kept now, the list's initial selection.
    explicit CountryPickerDialog(const QString &stored, QWidget *parent = nullptr);
    // `iso`: the country chosen now.
    static CountryPickerDialog *byIso(const QString &iso);
    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    // Indexes (into countrycodes::all()) of the rows shown, in order.
    const std::vector<int> &shown() const { return m_shown; }
    // What a tap on the shown row does.
    void pick(int row);

private:
    void fill(const QString &query);
    QString m_stored;
    bool m_byIso = false;
    QLineEdit *m_search;
    QListWidget *m_list;
    std::vector<int> m_shown;
};
