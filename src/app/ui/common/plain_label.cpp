#include "ui/common/plain_label.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QString>

namespace trevko {

QLabel *plainLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QString literalText(const QString &text)
{
    QString t = text;
    return t.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace trevko

// Names, comments and figures reach labels from the server, the LAN and
// typed fields all over the program, and a label left at Qt's automatic
// format draws anything that looks like HTML (bold, a 3,000-pixel image, a
// local file). So every label shows plain text unless it asked for rich
// text itself (setTextFormat(Qt::RichText), with its outside parts escaped).
namespace {

class PlainTextLabels : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish)
            if (auto *label = qobject_cast<QLabel *>(watched); label && label->textFormat() == Qt::AutoText)
                label->setTextFormat(Qt::PlainText);
        return false;
    }
};

void installPlainTextLabels()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app && app->inherits("QApplication")) app->installEventFilter(new PlainTextLabels(app));
}

} // namespace

// Runs as the application object is made (the program, its display window
// and every test program alike).
Q_COREAPP_STARTUP_FUNCTION(installPlainTextLabels)
