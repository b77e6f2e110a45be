/*
 * Lays out the pill box as leading widget, editor and trailing widget, and keeps the editor and
 * the optional controller in step both ways. Enter and the built-in button both run searchClick.
 * The controller is held by a QPointer, so the handlers test it before writing in case it has been
 * destroyed. Validation shows its message on a line under the box.
 */
#include "ui/common/trevko_search.h"

#include "ui/common/trevko_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TrevkoSearch::TrevkoSearch(TextController *ctrl, SearchOpts opts, QWidget *parent)
    : TrevkoFormField(parent), m_opts(std::move(opts)), m_ctrl(ctrl)
{
    setObjectName(QStringLiteral("TrevkoSearch"));
    const auto &t = trevko::theme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("searchBox"));
    box->setStyleSheet(QStringLiteral("#searchBox { background: %1; border: 1px solid %2; border-radius: 22px; }"
                                      "QLineEdit { border: none; background: transparent; color: %3; font-size: 15px; }")
                           .arg(trevko::css(t.surface), trevko::css(t.divider), trevko::css(t.onSurface)));
    box->setMinimumHeight(44);
    outer->addWidget(box);
    auto *row = new QHBoxLayout(box);
    // With a search routine the left margin is 20 + 8 = 28, otherwise 0 + 8 = 8.
    m_leftInset = m_opts.searchClick ? 20 : 0;
    row->setContentsMargins(m_leftInset + 8, 2, 2, 2);
    row->setSpacing(6);

    // Leading: the prefix, or a grey search icon when there is no search routine.
    if (m_opts.prefix || !m_opts.searchClick) {
        if (m_opts.prefix) {
            m_leading = m_opts.prefix;
        } else {
            auto *icon = new QLabel(box);
            icon->setPixmap(trevko::iconPixmap(QStringLiteral("search"), 22, QColor(0x9E, 0x9E, 0x9E)));
            m_leading = icon;
        }
        // A prefix made by the caller moves into the box here and is deleted along with it. Its
        // object name is replaced, whereas a named suffix keeps its own.
        m_leading->setParent(box);
        m_leading->setObjectName(QStringLiteral("leading"));
        row->addWidget(m_leading, 0, Qt::AlignVCenter);
    }
    m_line = new TrevkoLineEdit(box);
    m_line->setObjectName(QStringLiteral("editor"));
    m_line->setPlaceholderText(m_opts.hintTxt.value_or(trevko::tr(QStringLiteral("txt_search"))));
    if (m_ctrl) m_line->setTextKeep(m_ctrl->text());
    row->addWidget(m_line, 1);

    // A suffix takes the place of the search button, and m_searchBtn then stays null; Enter still
    // runs searchClick.
    if (m_opts.suffix) {
        m_trailing = m_opts.suffix;
    } else if (m_opts.searchClick) {
        m_searchBtn = new QPushButton(trevko::icon(QStringLiteral("search"), 20, Qt::white),
                                      trevko::tr(QStringLiteral("txt_search")), box);
        // In a dialog an auto-default button can also be clicked by Enter, which would run the
        // search a second time on top of returnPressed.
        m_searchBtn->setAutoDefault(false);
        m_searchBtn->setCursor(Qt::PointingHandCursor);
        m_searchBtn->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                                  " border-radius: 20px; padding: 8px 16px; font-weight: 600; }")
                                       .arg(trevko::css(trevko::baseColor())));
        connect(m_searchBtn, &QPushButton::clicked, this, [this] {
            if (m_opts.searchClick) m_opts.searchClick();
        });
        m_trailing = m_searchBtn;
    }
    if (m_trailing) {
        m_trailing->setParent(box);
        if (m_trailing->objectName().isEmpty()) m_trailing->setObjectName(QStringLiteral("trailing"));
        row->addWidget(m_trailing, 0, Qt::AlignVCenter);
    }

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(trevko::css(trevko::darkRed())));
    m_error->hide();
    outer->addWidget(m_error);

    connect(m_line, &TrevkoLineEdit::valueEdited, this, [this](const QString &text) {
        if (m_ctrl) m_ctrl->setText(text);
    });
    if (m_ctrl) {
        connect(m_ctrl, &TextController::textChanged, this, [this](const QString &text) {
            // The controller echoes the user's own typing back to here; skipping equal text ends
            // that loop and leaves the line untouched.
            if (text != m_line->text()) m_line->setTextKeep(text);
        });
    }
    connect(m_line, &QLineEdit::returnPressed, this, [this] {
        if (m_opts.searchClick) m_opts.searchClick();
    });
}

void TrevkoSearch::showEvent(QShowEvent *e)
{
    TrevkoFormField::showEvent(e);
    // Takes the focus each time the box is shown, not only the first time.
    m_line->setFocus();
}

void TrevkoSearch::resizeEvent(QResizeEvent *e)
{
    TrevkoFormField::resizeEvent(e);
    if (m_searchBtn) {
        // At most 30 % of an upright screen's width, 20 % of a wide one's.
        const QSize s = trevko::screenSize(this);
        const double share = s.width() > s.height() ? 0.2 : 0.3;
        // A 1920 x 1080 screen allows 384 pixels and a 1080 x 1920 one 324. A square screen counts
        // as upright.
        m_searchBtn->setMaximumWidth(int(s.width() * share));
    }
}

std::optional<QString> TrevkoSearch::validate()
{
    // Without a validator the result stays empty, which means valid and hides the message. The
    // label's visibility follows whether there is a result, not whether its text is empty.
    std::optional<QString> err;
    if (m_opts.validatorFun) err = m_opts.validatorFun(m_line->text());
    m_errorText = err.value_or(QString());
    m_error->setText(m_errorText);
    m_error->setVisible(err.has_value());
    return err;
}

void TrevkoSearch::save()
{
    if (m_opts.savelVal) m_opts.savelVal(m_line->text());
}
