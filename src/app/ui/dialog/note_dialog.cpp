/*
 * Lets the user edit a text of several lines and hands it back to a waiting coroutine. open()
 * builds the dialog, shows it and waits; the buttons end that wait through submit(), which passes
 * the text on, or close(), which passes nothing. The two outcomes stay distinct even when the
 * submitted text is empty.
 */
#include "ui/dialog/note_dialog.h"

#include "ui/common/dialog_surface.h"
#include "helper/dimen_helper.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

NoteDialog::NoteDialog(QString note, QWidget *parent) : QWidget(parent)
{
    trevko::dialogSurface(this, QStringLiteral("NoteDialog"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 12);
    QPointer<NoteDialog> self(this);
    // The bar's callback holds a guarded pointer, so it does nothing once the dialog is gone.
    v->addWidget(trevkoAppBar::trevkoAP(trevko::tr(QStringLiteral("txt_note")), this, nullptr, [self] {
        if (self) self->close();
    }));
    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(QStringLiteral("noteField"));
    m_field->setPlaceholderText(trevko::tr(QStringLiteral("add_a_note")));
    m_field->setPlainText(note);
    m_field->setFont(trevko::font(15));
    // Measured after setFont(), since the height limits depend on the final font. A line spacing
    // of 20 gives a height between 112 and 152.
    const int line = QFontMetrics(m_field->font()).lineSpacing();
    m_field->setMinimumHeight(line * 5 + 12);
    m_field->setMaximumHeight(line * 7 + 12);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 0);
    body->addWidget(m_field);
    v->addLayout(body);
    // The parent, when there is one, is what the width limits are worked out from.
    const QWidget *ctx = parent ? parent : this;
    setMinimumWidth(int(DimenHelper::contextBoxWidth(ctx, QStringLiteral("min"))));
    // Keeps the maximum from falling below the minimum just set: limits of 400 and 350 give 400
    // for both.
    setMaximumWidth(std::max(minimumWidth(), int(DimenHelper::contextBoxWidth(ctx, QStringLiteral("max")))));

    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 8, 12, 0);
    auto *closeBtn = new QPushButton(trevko::tr(QStringLiteral("txt_close")), this);
    closeBtn->setObjectName(QStringLiteral("noteClose"));
    // The grey of the other dialogs' Close: white reads on it (not on the medium grey, 2.9:1).
    closeBtn->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 10px; border: none; }")
                                .arg(trevko::css(trevko::grayColor())));
    connect(closeBtn, &QPushButton::clicked, this, [self] { if (self) self->close(); });
    auto *submitBtn = new QPushButton(trevko::tr(QStringLiteral("btn_submit")), this);
    submitBtn->setObjectName(QStringLiteral("noteSubmit"));
    submitBtn->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 10px; border: none; }")
                                 .arg(trevko::css(trevko::baseColor())));
    connect(submitBtn, &QPushButton::clicked, this, [self] { if (self) self->submit(); });
    row->addWidget(closeBtn, 1);
    row->addWidget(submitBtn, 1);
    v->addLayout(row);
}

void NoteDialog::submit() { trevkoNav::closeDialog(this, QVariant(m_field->toPlainText())); }

// Hides QWidget::close(), which is not virtual: a call through a QWidget pointer would not come
// here.
void NoteDialog::close() { trevkoNav::closeDialog(this, std::nullopt); }

QCoro::Task<std::optional<QString>> NoteDialog::open(QWidget *context, QString note)
{
    auto *dlg = new NoteDialog(note, context);
    // The context was needed as parent only for the widths in the constructor; the dialog is then
    // handed over without a parent.
    dlg->setParent(nullptr);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dlg);
    // Nothing entered is told apart from an empty note here, so a caller can let the user clear a
    // note.
    if (!r) co_return std::nullopt;
    const QString text = r->toString();
    co_return text;
}
