#pragma once
// The store set-up wizard: a full page in three steps (Categories, Items,
// Done) that takes a new outlet from an empty catalogue to its first
// categories and items. Everything it creates goes to the outlet server
// ("add_category", "add_item"); the only thing it stores here is the switch
// retail_onboarding_done, on "Start billing" and on "SKIP" alike. "Start
// billing" also runs the completion callback (the home screen's download)
// and closes with true; "SKIP" closes with false and runs nothing.
//
//   std::optional<bool> r = co_await OnboardingWizard::open(onDone);

#include "model/master_records.h"

#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class ItemMasterChip;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class TextController;
class TrevkoLineEdit;

// "Scan / enter barcode": one digits-only field; closes with the text on
// Enter or "Next", with nothing on "Cancel".
class BarcodePromptDialog : public QFrame {
    Q_OBJECT
public:
    explicit BarcodePromptDialog(QWidget *parent = nullptr);
    QLineEdit *field() const { return m_field; }

private:
    QLineEdit *m_field;
};

class OnboardingWizard : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSnackBarTime{4000};

    explicit OnboardingWizard(std::function<void()> onDone, QWidget *parent = nullptr);
    ~OnboardingWizard() override;

    // Pushes the wizard onto the root navigator as a page without a route
    // name; none when it was closed otherwise (or no navigator exists).
    static QCoro::Task<std::optional<bool>> open(std::function<void()> onDone);

    // --- state -----------------------------------------------------------------
    int currentStep() const { return m_step; }
    bool isBusy() const { return m_busy; }
    const QStringList &selectedPresets() const { return m_presets; }
    const QStringList &customCategories() const { return m_custom; }
    const std::vector<CuisinePojo> &serverCategories() const { return m_server; }
    int itemsAdded() const { return m_added; }
    std::optional<QString> selectedCategoryId() const { return m_selectedCat; }
    // The last message shown.
    QString lastMessage() const { return m_lastMessage; }

    // --- routines ----------------------------------------------------------------
    // The outlet's categories without combos; empty for a failed request.
    static QCoro::Task<std::vector<CuisinePojo>> _fetchCats();
    QCoro::Task<void> _loadExisting();
    void togglePreset(const QString &name);
    void _addCustom();
    void removeCustom(const QString &name);
    // One category add, read back first after a lost answer.
    QCoro::Task<void> _addCategory(QString name);
    QCoro::Task<void> _createCategories();
    QCoro::Task<void> _scanAdd();
    QCoro::Task<std::optional<QString>> _promptBarcode();
    QCoro::Task<void> _addManual();
    void _copyCsvTemplate();
    QCoro::Task<void> _importCsv();
    // A tap on a step header: moves back only, never while busy.
    void tapStep(int index);
    void setStep(int index);
    QCoro::Task<void> _finish();
    QCoro::Task<void> _skip();
    // A snack bar at the bottom of the page (nothing once the page is gone).
    void _msg(const QString &text);

signals:
    void messageShown(const QString &text);
    // Emitted after every redraw.
    void redrawn();

private:
    QWidget *_categoriesStep();
    QWidget *_itemsStep();
    QWidget *_doneStep();
    void redraw();
    void setBusy(bool on);
    void close(bool result);

    std::function<void()> m_onDone;
    int m_step = 0;
    bool m_busy = false;
    QStringList m_presets;
    QStringList m_custom;
    std::vector<CuisinePojo> m_server;
    int m_added = 0;
    std::optional<QString> m_selectedCat;
    QString m_lastMessage;

    // The five text inputs.
    TextController *m_customCtrl, *m_nameCtrl, *m_priceCtrl, *m_stockCtrl, *m_barcodeCtrl;

    QPushButton *m_skip = nullptr;
    QPushButton *m_stepHeads[3] = {};
    QLabel *m_stepMarks[3] = {};
    QStackedWidget *m_pages = nullptr;
    // Categories step.
    std::vector<ItemMasterChip *> m_presetChips;
    QWidget *m_customChips = nullptr;
    QLabel *m_existing = nullptr;
    QPushButton *m_continueCats = nullptr;
    QWidget *m_continueRing = nullptr;
    // Items step.
    QLabel *m_countLine = nullptr;
    QPushButton *m_scanBtn = nullptr, *m_importBtn = nullptr, *m_copyBtn = nullptr, *m_addBtn = nullptr;
    QPushButton *m_backBtn = nullptr, *m_continueItems = nullptr;
    QComboBox *m_categoryBox = nullptr;
    // Done step.
    QLabel *m_doneText = nullptr;
    QPushButton *m_startBtn = nullptr;
};
