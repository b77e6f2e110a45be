#pragma once
// The settings page (route "PrinterSettings"): the top card with dark mode
// and the two languages, the collapsible sections of coded rows with a
// search over code, title and subtitle, and the keyboard-shortcut
// reference. It reads the settings its rows show once, when it opens, and
// stores every change at once; it has no save button.

#include "rules/settings_page.h"
#include "screens/settings/settings_sections.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

class PelmarAppModel;
class QLineEdit;
class QPropertyAnimation;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class WaiterService;

class PrinterSetting : public QWidget {
    Q_OBJECT
public:
    explicit PrinterSetting(QWidget *parent = nullptr);
    ~PrinterSetting() override;

    static constexpr const char *kRouteName = "PrinterSetting";

    // --- state ---------------------------------------------------------------
    const settingspage::Values &values() const { return m_values; }
    settingspage::Values &values() { return m_values; }
    QString text(const QString &key) const { return m_values.text(key); }
    bool isOn(const QString &key) const { return m_values.isOn(key); }
    bool loaded() const { return m_loaded; }
    const QList<int> &expandedSections() const { return m_expanded; }
    // Expanded by the list, or by an active search.
    bool sectionExpanded(int number) const;
    bool searchOpen() const { return m_searchOpen; }
    QString searchQuery() const { return m_query; }
    QLineEdit *searchField() const { return m_searchField; }
    QStringList languageOptions() const { return m_languageOptions; }
    QString languageName() const;
    QString printLanguageName() const;
    bool rtl() const;
    PelmarAppModel *appModel() const;
    WaiterService *waiterService() const;
    // The shown card of a coded row, or null.
    QWidget *rowCard(const QString &code) const;
    // Codes of the coded rows shown now, in page order.
    QStringList shownCodes() const;
    // The translated text of a key.
    QString tr_(const QString &key) const;

    // --- actions ---------------------------------------------------------------
    void toggleSearch();
    void toggleSection(int number);
    // The switch-row pattern: store, then show the new value.
    QCoro::Task<void> flipSwitch(QString key, bool value);
    QCoro::Task<void> openLangDialog(bool langPrint = false);
    QCoro::Task<void> toggleDarkMode();
    // Rebuilds the page from its state.
    void redraw();

    // --- builders --------------------------------------------------------------
    struct TileParts {
        QWidget *actionUI = nullptr;
        QWidget *customTitle = nullptr;
        QWidget *detailUI = nullptr;
        QString subtitle;
        std::function<void()> onTap; // none: the card takes no taps
    };
    // A coded row; null when the search hides it (the parts are deleted then).
    QWidget *trevkoListTile(const QString &code, const QString &title, TileParts parts, QWidget *parent);
    QWidget *headingUI(const QString &text, int number, QWidget *parent);
    QWidget *keyboardShortcutsUI(QWidget *parent);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QCoro::Task<void> getInfo();
    QWidget *buildBody();
    QWidget *topCard(QWidget *parent);
    QWidget *sectionUI(const SettingsSection &section, QWidget *parent);
    QWidget *rowTile(const SettingRow &row, QWidget *parent);
    void fitWidth();
    void setQuery(const QString &text);

    settingspage::Values m_values;
    bool m_loaded = false;
    QList<int> m_expanded{0, 1, 2, 3};
    bool m_searchOpen = false;
    QString m_query;
    QStringList m_languageOptions;

    QPointer<PelmarAppModel> m_app;
    QPointer<WaiterService> m_waiter;

    QToolButton *m_searchToggle = nullptr;
    QWidget *m_searchBox = nullptr;
    QLineEdit *m_searchField = nullptr;
    QToolButton *m_searchClear = nullptr;
    QPropertyAnimation *m_searchAnim = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    QWidget *m_body = nullptr;
};
