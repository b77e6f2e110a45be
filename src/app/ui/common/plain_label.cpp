#include "ui/common/plain_label.h"

#include <QLabel>

namespace trevko {

QLabel *plainLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace trevko
