/*
 * Turns the stream of scale readings into text in a weight field. Each reading passes through
 * onReading: it is normalised to three-decimal text in the scale's unit, held back until three in
 * a row agree, converted to the field's unit and written by showWeight. The exact weight is
 * remembered beside the written text, and shownWeight hands it back while the two still match.
 */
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
    // The field, and this object with it, may be deleted while connect is awaited, so the guard is
    // tested before any member is used again.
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
    // With two subscriptions each reading would count twice, and a weight would pass as steady too
    // early.
    QObject::disconnect(m_sub);
    m_sub = QObject::connect(m_service, &WeightScaleService::weightStream, this,
                             [this](double kg, bool unitGiven, weightunits::Unit unit) {
                                 onReading(ScaleReading{kg, unitGiven, unit});
                             });
}

double ScaleWeightFeed::kilogramsOf(const ScaleReading &reading)
{
    // A bare 1250 becomes 1.25 kg and a bare 10 stays 10 kg, while 12.5 with its unit named stays
    // 12.5 kg.
    return !reading.unitGiven && reading.kg > 10 ? reading.kg / 1000.0 : reading.kg;
}

QString ScaleWeightFeed::normalizeWeight(const ScaleReading &reading)
{
    const double kg = kilogramsOf(reading);
    // Below zero (a tare or a lifted tray) or past any scale: nothing to sell.
    if (!entryrules::sellableWeight(kg))
        return QString::number(0.0, 'f', 3);
    return QString::number(weightunits::convert(kg, weightunits::Unit::Kilogram, reading.unit), 'f', 3);
}

bool ScaleWeightFeed::isStableWeight(const QString &text, weightunits::Unit unit)
{
    // A change of unit starts a new run, since texts in different units cannot be compared.
    if (!m_last || unit != m_lastUnit) {
        m_last = text;
        m_lastUnit = unit;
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
    // Compare in whole grams of the three-decimal texts, so 0.002 kg apart
    // counts as within the tolerance whatever the binary rounding.
    const double grams = std::fabs(now - anchor) * weightunits::gramsIn(unit);
    // The anchor is the first reading of the run, not the previous one, so a slow drift ends the
    // run too: after 1.250 kg, 1.252 counts, but 1.253 is 3 g away and becomes the new anchor.
    if (std::llround(grams) > std::llround(kTolerance * 1000.0)) {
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
    if (!isStableWeight(text, reading.unit))
        return;
    const std::optional<weightunits::Unit> unit =
        m_unitName ? weightunits::unitOf(m_unitName()) : std::optional(weightunits::Unit::Kilogram);
    if (!unit) {
        // Never written as if it were in another unit.
        if (m_stableCount == kRequiredCount && m_onRefused)
            m_onRefused();
        return;
    }
    // Starts from the rounded text, so the field gets the figure in the scale's own unit, not the
    // kilograms derived from it.
    showWeight(weightunits::convert(text.toDouble(), reading.unit, *unit), *unit);
}

void ScaleWeightFeed::showWeight(double weight, weightunits::Unit unit)
{
    const QString text = weightunits::fieldText(weight, unit);
    // Recorded before setText, because its textChanged handlers run at once and may ask
    // shownWeight, which compares the field with this record.
    m_shown = Shown{text, weight, unit};
    if (m_field && m_field->text() != text)
        m_field->setText(text);
    emit weightShown();
}

std::optional<double> ScaleWeightFeed::shownWeight(const QString &unitName) const
{
    // An unknown unit name yields an empty optional, which differs from the stored unit and so
    // gives none.
    if (!m_shown || !m_field || m_field->text() != m_shown->text || weightunits::unitOf(unitName) != m_shown->unit)
        return std::nullopt;
    return m_shown->weight;
}
