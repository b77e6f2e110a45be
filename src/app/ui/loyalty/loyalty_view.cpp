/*
 * Supplies the frame and the small widgets that the loyalty dialogs are drawn with. A dialog
 * redraws by calling clearBody, adding fresh widgets to body() and ending with settle, which fits
 * the frame to what was drawn. Nothing drawn in the body is kept between redraws, so lasting state
 * has to live in the dialog. Apart from addCodeForm, which fills a layout it is given, the
 * builders return widgets or layouts with no parent, and the caller has to put them into a layout
 * that takes them over.
 */
#include "ui/loyalty/loyalty_view.h"

#include "apis/api_response.h"
#include "helper/dimen_helper.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/customer/customer_form_widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace loyaltyui {

LoyaltyFrame::LoyaltyFrame(const QString &objectName, const QString &title, std::function<void()> onClose,
                           QWidget *parent)
    : AlertFrame(parent)
{
    setObjectName(objectName);
    // The rule is tied to the object name, so the background and rounded corners stay on the frame
    // and do not spread to its child widgets.
    setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                      .arg(objectName, trevko::css(trevko::theme().surface)));
    column()->setContentsMargins(0, 0, 0, 16);
    column()->setSpacing(10);
    // The default has to be filled in before the app bar is built, because the callback is moved
    // into it on the next line.
    if (!onClose) onClose = [this] { trevkoNav::closeDialog(this); };
    column()->addWidget(trevkoAppBar::trevkoAP(title, this, nullptr, std::move(onClose)));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
    m_bodyHost = new QWidget;
    m_bodyHost->setObjectName(QStringLiteral("body"));
    m_bodyHost->setStyleSheet(QStringLiteral("#body { background: %1; }").arg(trevko::css(trevko::theme().surface)));
    m_body = new QVBoxLayout(m_bodyHost);
    m_body->setContentsMargins(16, 4, 12, 4);
    m_body->setSpacing(12);
    m_scroll->setWidget(m_bodyHost);
    column()->addWidget(m_scroll, 1);
}

// Takes each item out of the body, going down into nested layouts such as the rows from
// sideBySide. The body layout itself stays, so body() remains valid, but pointers to widgets drawn
// earlier must not be used afterwards.
void LoyaltyFrame::clearBody()
{
    // Held in a named std::function so that the lambda can call itself for inner layouts;
    // capturing it by reference is enough because it runs only during this call.
    std::function<void(QLayout *)> clear = [&clear](QLayout *l) {
        while (QLayoutItem *it = l->takeAt(0)) {
            if (QWidget *w = it->widget()) {
                w->hide();
                // Gone from findChild at once, deleted once the event that redraws is over.
                w->setObjectName(QString());
                // Children lose their names too, otherwise a lookup by name could still reach a
                // field inside a discarded form.
                for (QObject *c : w->findChildren<QObject *>()) c->setObjectName(QString());
                w->setParent(nullptr);
                // A redraw often starts in the click handler of a button in this very body, so
                // deleting at once would destroy the button while its signal is still being
                // delivered.
                w->deleteLater();
            } else if (QLayout *inner = it->layout()) {
                clear(inner);
            }
            // takeAt gives up ownership of the item, so it is freed here. For a nested layout the
            // item is the layout itself, which is why it is emptied first; a stretch has neither
            // widget nor layout and is just deleted.
            delete it;
        }
    };
    clear(m_body);
}

// Sets the scroll area's minimum height from the body's size hint and then resizes the frame. Call
// it after the last widget of a redraw has been added, or the height is that of a half-drawn body.
void LoyaltyFrame::settle()
{
    // The controls of a redraw count for the size only once shown.
    if (m_bodyHost->isVisible())
        for (QWidget *w : m_bodyHost->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))) w->show();
    // Forces the layout to recalculate now, so the size hint read next covers the new widgets.
    m_body->activate();
    const int want = m_bodyHost->sizeHint().height() + 8;
    // With a maximum of 700 the cap is 610: a body hint of 900 wants 908 and gets 610, with the
    // rest scrolled, while a hint of 200 gets 208. Before fitToWindow has run the maximum is 0 and
    // the body gets all it wants. A very low maximum still leaves a cap of 120.
    const int cap = m_maxHeight > 0 ? m_maxHeight - 90 : want;
    m_scroll->setMinimumHeight(std::min(want, std::max(cap, 120)));
    adjustSize();
}

// Derives the size limits from the window. The maximum height is stored before settle runs because
// settle takes its cap from it: a screen 800 high gives 736, and so a body cap of 646.
void LoyaltyFrame::fitToWindow(const QWidget *window)
{
    setMinimumWidth(int(DimenHelper::contextBoxWidth(window)));
    setMaximumWidth(int(DimenHelper::contextBoxWidth(window, QStringLiteral("max"))));
    m_maxHeight = int(trevko::screenSize(window).height() * 0.92);
    setMaximumHeight(m_maxHeight);
    settle();
}

QLabel *text(const QString &value, const QString &name, int size, bool bold, const QColor *colour)
{
    auto *l = new QLabel(value);
    l->setObjectName(name);
    // Plain text keeps any markup in a customer's or server's value from being interpreted; it
    // appears as the characters it consists of.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    // The pointer is read only during this call, so callers may pass the address of a local
    // colour; null means the theme's normal text colour.
    const QColor c = colour ? *colour : trevko::theme().onSurface;
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; font-weight: %3; }")
                         .arg(trevko::css(c))
                         .arg(size)
                         .arg(bold ? 700 : 400));
    return l;
}

TrevkoFilledButton *button(const QString &label, const QString &name, std::function<void()> onTap)
{
    auto *b = new TrevkoButton(label, std::move(onTap));
    b->setObjectName(name);
    return b;
}

TrevkoFilledButton *redButton(const QString &label, const QString &name, std::function<void()> onTap)
{
    auto *b = new TrevkoButtonRed(label, std::move(onTap));
    b->setObjectName(name);
    return b;
}

QHBoxLayout *sideBySide(QWidget *a, QWidget *b)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(a, 1);
    row->addWidget(b, 1);
    return row;
}

QWidget *offerChip(const QString &label, bool selected, const QString &name, std::function<void()> onTap)
{
    auto *b = new QPushButton(label);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    // Inside a QDialog an auto-default button can be pressed by Enter in a text field, which would
    // select an offer by accident.
    b->setAutoDefault(false);
    // The style sheet does not read this property; it makes the state readable on the widget. Both
    // it and the style are fixed at creation, so a changed selection needs a new chip.
    b->setProperty("selectedChip", selected);
    const QColor base = trevko::baseColor();
    b->setStyleSheet(selected ? QStringLiteral("QPushButton { background: %1; color: white; font-weight: 700;"
                                               " border: 1px solid %1; border-radius: 16px; padding: 8px 14px;"
                                               " text-align: left; font-size: 14px; }")
                                    .arg(trevko::css(base))
                              : QStringLiteral("QPushButton { background: transparent; color: %1;"
                                               " border: 1px solid %2; border-radius: 16px; padding: 8px 14px;"
                                               " text-align: left; font-size: 14px; }")
                                    .arg(trevko::css(trevko::theme().onSurface), trevko::css(trevko::grayColor())));
    QObject::connect(b, &QPushButton::clicked, b, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
    return b;
}

QWidget *tabs(const QString &activeTab, std::function<void(QString)> onTab)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("tabs"));
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Each pair holds the visible label and the key handed to onTab. An activeTab that matches
    // neither key leaves both tabs drawn as inactive.
    const std::pair<const char *, const char *> entries[] = {{"Current Point", "loyalty"}, {"Offers", "coupon"}};
    for (const auto &[label, tab] : entries) {
        const QString key = QString::fromLatin1(tab);
        const bool active = activeTab == key;
        auto *b = new QPushButton(QString::fromLatin1(label), w);
        b->setObjectName(QStringLiteral("tab_") + key);
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
        b->setProperty("activeTab", active);
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                        " border-bottom: 2px solid %3; padding: 10px; font-size: 15px;"
                                        " font-weight: 600; }")
                             .arg(active ? trevko::css(trevko::baseColor()) : QStringLiteral("transparent"),
                                  active ? QStringLiteral("white") : trevko::css(trevko::theme().onSurface),
                                  trevko::css(trevko::baseColor())));
        // Both buttons need the callback, so it is copied rather than moved. It is called without
        // a check and must not be empty; a tap on the tab already active calls it as well.
        QObject::connect(b, &QPushButton::clicked, w, [onTab, key] { onTab(key); });
        row->addWidget(b, 1);
    }
    return w;
}

QWidget *box(const QString &value, const QString &name)
{
    auto *f = new QFrame;
    f->setObjectName(name);
    f->setAttribute(Qt::WA_StyledBackground);
    // Binding the border to the name keeps it off the label inside, which is a QFrame as well.
    f->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 6px; }")
                         .arg(name, trevko::css(trevko::baseColor())));
    auto *col = new QVBoxLayout(f);
    col->setContentsMargins(12, 10, 12, 10);
    col->addWidget(text(value, QStringLiteral("boxText"), 15, true));
    return f;
}

QHBoxLayout *redeemLaterOrNow(std::function<void()> later, std::function<void()> now)
{
    return sideBySide(button(tl("redeem_later"), QStringLiteral("redeemLater"), std::move(later)),
                      button(tl("redeem_now"), QStringLiteral("redeemNow"), std::move(now)));
}

// The form holds the code field alone, so validating it checks nothing else in the dialog. The
// returned pointer is good only until the next clearBody, and the caller has to forget it then.
QWidget *addCodeForm(QVBoxLayout *into, TextController *code, std::function<void()> onVerify, const QString &hint)
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("otpForm"));
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    TextFieldOpts opts;
    opts.hintTxt = hint;
    opts.textInputType = KeyboardKind::Number;
    opts.inputFormatters = {std::make_shared<DigitsOnlyFormatter>()};
    opts.validatorFun = customerui::requiredText(QStringLiteral("empty_value"));
    col->addWidget(customerui::field(QStringLiteral("enter_otp"), QStringLiteral("otp"), code, opts));
    into->addWidget(form);
    into->addWidget(button(tl("verify_otp"), QStringLiteral("verifyOtp"), std::move(onVerify)));
    return form;
}

void toast(QWidget *context, const QString &value) { ApiResponse().showMsg(context, value); }

void dropFocus()
{
    // Works on whichever widget of the application has the focus, not just those of one dialog,
    // and does nothing when there is none.
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
}

QString tl(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

} // namespace loyaltyui
