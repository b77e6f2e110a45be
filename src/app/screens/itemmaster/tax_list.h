#pragma once
// The outlet's taxes, and the tax form that adds one (a GST component or a
// cess) or changes one's name, rate and item pricing on the outlet server.
// The form closes with true once the server accepted the save.

#include "screens/itemmaster/master_list.h"
#include "screens/itemmaster/master_widgets.h"

#include <optional>

class ItemMasterChip;
class QBoxLayout;
class TrevkoCheckBox;

class TaxListScreen : public MasterListScreen {
    Q_OBJECT
public:
    explicit TaxListScreen(QWidget *parent = nullptr);

protected:
    QCoro::Task<Json> request() override;
    QWidget *rowUI(const Json &row, int index, QWidget *parent) override;
    void addClick() override;
};

class TaxScreen : public masterUi::FormDialog {
    Q_OBJECT
public:
    // `tax`: the tax's row map, or nothing to add one.
    explicit TaxScreen(std::optional<Json> tax = std::nullopt, QWidget *parent = nullptr);

    bool isNew() const { return !m_tax.has_value(); }
    QString name() const { return m_name; }
    QString rate() const { return m_rate; }
    QString itemPricing() const { return m_pricing; }
    bool isCess() const { return m_cess; }

    void setPricing(const QString &pricing);
    void setCess(bool on);
    QCoro::Task<void> submitClick();
    QCoro::Task<void> sendTax();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void redraw();

    std::optional<Json> m_tax;
    QString m_name;
    QString m_rate;
    QString m_pricing;
    bool m_cess = false;
    bool m_portrait = true;
    QBoxLayout *m_pricingBox = nullptr;
    ItemMasterChip *m_include = nullptr;
    ItemMasterChip *m_exclude = nullptr;
    QWidget *m_cessSlot = nullptr;
};
