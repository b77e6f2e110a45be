#include "scale/scale_weight_feed.h"

#include "database/key_const.h"
#include "rules/entry_rules.h"
#include "scale/hardware_manager.h"

#include <QLineEdit>

#include <cmath>

ScaleWeightFeed::ScaleWeightFeed(QLineEdit *weightField, WeightScaleService *service)
    : QObject(weightField), m_field(weightField),
      m_service(service ? service : &HardwareManager::instance().service())
{
}

ScaleWeightFeed::~ScaleWeightFeed() { QObject::disconnect(m_sub); }

QCoro::Task<void> ScaleWeightFeed::initScale()
{
    QPointer<ScaleWeightFeed> guard(this);
    if (m_service->portName()) {
        listenWeight();
        co_return;
    }
    const QString saved = KeyConst::retriveString(QStringLiteral("weigh_scale_info"));
    if (saved.isEmpty())
        co_return;
    const bool ok = co_await m_service->connect(saved);
    if (guard && ok)
        listenWeight();
}

void ScaleWeightFeed::listenWeight()
{
    QObject::disconnect(m_sub);
    m_sub = QObject::connect(m_service, &WeightScaleService::weightStream, this,
                             [this](double kg, bool unitGiven) { onReading(ScaleReading{kg, unitGiven}); });
}

double ScaleWeightFeed::kilogramsOf(const ScaleReading &reading)
{
    return !reading.unitGiven && reading.kg > 10 ? reading.kg / 1000.0 : reading.kg;
}

QString ScaleWeightFeed::normalizeWeight(const ScaleReading &reading)
{
    double kg = kilogramsOf(reading);
    // Below zero (a tare or a lifted tray) or past any scale: nothing to sell.
    if (!entryrules::sellableWeight(kg))
        kg = 0;
    return QString::number(kg, 'f', 3);
}

bool ScaleWeightFeed::isStableWeight(const QString &text)
{
    if (!m_last) {
        m_last = text;
        m_stableCount = 1;
        return false;
    }
    bool ok = false;
    double now = text.toDouble(&ok);
    if (!ok)
        now = 0;
    double anchor = m_last->toDouble(&ok);
    if (!ok)
        anchor = 0;
    // Compare in whole grams of the three-decimal texts, so 0.002 apart
    // counts as within the tolerance whatever the binary rounding.
    if (std::llround(std::fabs(now - anchor) * 1000.0) > std::llround(kTolerance * 1000.0)) {
        m_last = text;
        m_stableCount = 1;
        return false;
    }
    ++m_stableCount;
    return m_stableCount >= kRequiredCount;
}

void ScaleWeightFeed::onReading(const ScaleReading &reading)
{
    if (!m_field || !m_field->isVisible())
        return; // the dialog is closed
    const QString text = normalizeWeight(reading);
    if (!isStableWeight(text))
        return;
    // Converted from kilograms once, into the unit the field is read in.
    const QString shown = m_unitName ? entryrules::readingInUnit(text.toDouble(), m_unitName()) : text;
    if (m_field->text() != shown)
        m_field->setText(shown);
}
