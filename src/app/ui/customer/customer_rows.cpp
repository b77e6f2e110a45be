/*
 * Shows customers as hand-painted cards in a list view and reports the one tapped. The model owns
 * the customers; the delegate reads them straight from its list, not through data(), and both the
 * size and the painting come from linesOf(), so a row's height fits the lines drawn in it. Real
 * clicks and calls to tapRow() take the same path to picked().
 */
#include "ui/customer/customer_rows.h"

#include "ui/common/trevko_theme.h"

#include <QAbstractListModel>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

namespace {
constexpr int kPad = 10;
constexpr int kIcon = 26;
constexpr int kTitleH = 22;
constexpr int kLineH = 20;
} // namespace

class CustomerRows::Model : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // A flat list: a valid parent is itself a row and has no children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(list.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(list.size())) return {};
        if (role == Qt::DisplayRole) return linesOf(list[size_t(index.row())]).title;
        return {};
    }
    void reset(std::vector<CustomerPojo> l)
    {
        // The swap happens between the two reset calls so the view drops its old indexes and
        // measures the rows anew.
        beginResetModel();
        list = std::move(l);
        endResetModel();
    }
    std::vector<CustomerPojo> list;
};

class CustomerRows::Delegate : public QStyledItemDelegate {
public:
    // The model pointer is borrowed. The delegate indexes its list with no range check, so it must
    // serve only the view that shows this same model.
    Delegate(const Model *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const Lines l = linesOf(m_model->list[size_t(index.row())]);
        const int lines = (l.phone ? 1 : 0) + (l.email ? 1 : 0);
        // A customer with neither phone nor e-mail takes 2 * 10 + 22 = 42, one with both 42 + 2 *
        // 20 = 82. A line added to paint() has to be counted here too.
        return QSize(option.rect.width(), 2 * kPad + kTitleH + lines * kLineH);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto &t = trevko::theme();
        const Lines l = linesOf(m_model->list[size_t(index.row())]);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards puts the 1-pixel border on pixel centres, so it stays sharp and
        // inside the row.
        const QRectF card = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(card, 8, 8);
        const bool hover = option.state & QStyle::State_MouseOver;
        p->fillPath(path, hover ? trevko::withOpacity(trevko::baseColor(), 0.06) : t.surface);
        p->setPen(QPen(trevko::dividerColor(), 1));
        p->drawPath(path);

        const QRect r = option.rect.adjusted(kPad, kPad, -kPad, -kPad);
        const bool rtl = option.direction == Qt::RightToLeft;
        const QRect personBox = rtl ? QRect(r.right() - kIcon, r.top(), kIcon, kIcon) : QRect(r.left(), r.top(), kIcon, kIcon);
        p->drawPixmap(personBox, trevko::iconPixmap(QStringLiteral("person"), kIcon, trevko::baseColor()));
        // Half of the icon's 24 above the centre, so the chevron sits midway however many lines
        // the row has.
        const int chevronY = option.rect.center().y() - 12;
        const QRect chevronBox = rtl ? QRect(r.left(), chevronY, 24, 24) : QRect(r.right() - 24, chevronY, 24, 24);
        p->drawPixmap(chevronBox, trevko::iconPixmap(rtl ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"),
                                                     24, t.icon));
        // Room is kept for the icons on both sides: 26 + 10 = 36 by the person and 30 by the
        // chevron, swapped when the layout runs right to left.
        QRect text = r.adjusted(rtl ? 30 : kIcon + 10, 0, rtl ? -(kIcon + 10) : -30, 0);
        const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;

        QFont bold = trevko::font(15, QFont::Bold);
        p->setFont(bold);
        p->setPen(t.onSurface);
        const QRect titleRect(text.left(), text.top(), text.width(), kTitleH);
        p->drawText(titleRect, align, QFontMetrics(bold).elidedText(l.title, Qt::ElideRight, titleRect.width()));

        const QFont small = trevko::font(13);
        p->setFont(small);
        p->setPen(t.smallText);
        int y = text.top() + kTitleH;
        // Draws one icon with its value and moves `y` down, so an e-mail without a phone moves up
        // into the first line.
        auto line = [&](const QString &icon, const QString &value) {
            const QRect iconBox = rtl ? QRect(text.right() - 14, y + 3, 14, 14) : QRect(text.left(), y + 3, 14, 14);
            p->drawPixmap(iconBox, trevko::iconPixmap(icon, 14, t.icon));
            // The value starts 20 in from the side of its 14-wide icon; text too long for the rest
            // is elided.
            const QRect valueRect = text.adjusted(rtl ? 0 : 20, 0, rtl ? -20 : 0, 0);
            const QRect lr(valueRect.left(), y, valueRect.width(), kLineH);
            p->drawText(lr, align, QFontMetrics(small).elidedText(value, Qt::ElideRight, lr.width()));
            y += kLineH;
        };
        if (l.phone) line(QStringLiteral("phone"), *l.phone);
        if (l.email) line(QStringLiteral("email"), *l.email);
        p->restore();
    }

private:
    const Model *m_model;
};

CustomerRows::CustomerRows(QWidget *parent) : QListView(parent), m_model(new Model(this))
{
    setObjectName(QStringLiteral("customerRows"));
    setModel(m_model);
    setItemDelegate(new Delegate(m_model, this));
    setSpacing(4); // 8 between rows
    // Heights differ with the lines a customer has, so the view must not measure one row and use
    // it for all.
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // Clicks go through tapRow(), which keeps one range check and one signal for both ways of
    // picking.
    connect(this, &QListView::clicked, this, [this](const QModelIndex &i) { tapRow(i.row()); });
}

void CustomerRows::setCustomers(std::vector<CustomerPojo> customers) { m_model->reset(std::move(customers)); }

const std::vector<CustomerPojo> &CustomerRows::customers() const { return m_model->list; }

CustomerRows::Lines CustomerRows::linesOf(const CustomerPojo &c)
{
    Lines l;
    const QString name = c.name.value_or(QString());
    // A customer without a name still gets a title, so the row can be read and tapped.
    l.title = name.isEmpty() ? trevko::tr(QStringLiteral("customer_details")) : name;
    const QString phone = c.phoneNo.value_or(QString());
    if (!phone.isEmpty()) l.phone = phone;
    const QString email = c.email.value_or(QString());
    // An e-mail stored as the word "null" counts as missing, or the row would show that word.
    if (!email.isEmpty() && email != QLatin1String("null")) l.email = email;
    return l;
}

CustomerRows::Lines CustomerRows::linesAt(int row) const
{
    // A row outside the list gives empty lines instead of failing.
    if (row < 0 || row >= int(m_model->list.size())) return {};
    return linesOf(m_model->list[size_t(row)]);
}

int CustomerRows::heightFor(int maxHeight) const
{
    int h = 2 * frameWidth();
    // Each row adds its own height plus the spacing above and below: without a frame, three
    // customers with just a phone need 3 * (62 + 8) = 210. The sum stops once the limit is
    // reached, so a long list is not measured to its end.
    for (int i = 0; i < m_model->rowCount() && h < maxHeight; ++i) h += sizeHintForRow(i) + 2 * spacing();
    return std::min(h, maxHeight);
}

void CustomerRows::tapRow(int row)
{
    if (row < 0 || row >= int(m_model->list.size())) return;
    // The reference points into the model's list; a directly connected slot must copy the customer
    // before it calls setCustomers().
    emit picked(m_model->list[size_t(row)]);
}
