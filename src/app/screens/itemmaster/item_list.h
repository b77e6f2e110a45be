#pragma once
// The outlet's catalogue as the server holds it, category by category: a
// category's items are fetched the first time it is opened. The starting
// point for adding (one item or a size-and-colour family), finding and
// editing items. A brand filter lists the items of one brand from the local
// item table instead.

#include "model/record_rules.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QComboBox;
class QVBoxLayout;

class ItemList : public QWidget {
    Q_OBJECT
public:
    explicit ItemList(QWidget *parent = nullptr);
    ~ItemList() override;

    bool isPortrait() const { return m_portrait; }
    const std::optional<Json> &categoryReply() const { return m_reply; }
    const Json &categories() const { return m_categories; }
    const QStringList &brands() const { return m_brands; }
    const std::optional<QString> &selectedBrand() const { return m_brand; }
    const Json &brandItems() const { return m_brandItems; }

    QCoro::Task<void> getData();
    QCoro::Task<void> getDishByCuisine(QString categoryId);
    void _applyBrand(std::optional<QString> brand);
    // A category row opened or closed.
    void setExpanded(const QString &categoryId, bool open);
    QCoro::Task<void> searchClick();
    QCoro::Task<void> addClick();
    QCoro::Task<void> variantClick();

signals:
    void loadFinished();
    void categoryLoaded(const QString &categoryId);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QCoro::Task<void> start();
    void retry();
    void redraw();
    QWidget *catRow(const Json &category, int index, QWidget *parent);

    bool m_portrait = true;
    std::optional<Json> m_reply;
    Json m_categories = Json::array();
    QStringList m_brands;
    std::optional<QString> m_brand;
    Json m_brandItems = Json::array();
    QSet<QString> m_open;
    QVBoxLayout *m_root;
    QWidget *m_body = nullptr;
    int m_scrollValue = 0;
};
