#pragma once
// The scale side of the scale-reading weight dialog: connects the scale to
// the saved port when needed, listens to its weights and writes each stable
// reading into the dialog's weight field in the field's unit (kilograms
// with three decimals, or whole grams).
// Owned by the field; stops listening when the field goes away (the scale
// stays connected for the next weighed item).

#include "scale/weight_scale_service.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLineEdit;

class ScaleWeightFeed : public QObject {
    Q_OBJECT
public:
    static constexpr double kTolerance = 0.002; // kilograms
    static constexpr int kRequiredCount = 3;

    // `service` defaults to the program's one scale service.
    explicit ScaleWeightFeed(QLineEdit *weightField, WeightScaleService *service = nullptr);
    ~ScaleWeightFeed() override;

    // Connects to `weigh_scale_info` when no port is connected, then listens.
    QCoro::Task<void> initScale();
    // Subscribes to the weights, replacing an earlier subscription.
    void listenWeight();
    bool isListening() const { return bool(m_sub); }

    // A reading as weight-field text. A reading without a unit above 10 is
    // taken as grams; a reading that named its unit is kilograms already.
    static QString normalizeWeight(const ScaleReading &reading);
    // The same reading in kilograms, before any check that it can be sold:
    // every place that shows or takes a scale reading reads it so.
    static double kilogramsOf(const ScaleReading &reading);
    // Three readings in a row within the tolerance of the first of them.
    bool isStableWeight(const QString &text);

    void onReading(const ScaleReading &reading);
    // The unit the field is read in (its name); unset: kilograms.
    void setFieldUnit(std::function<QString()> unitName) { m_unitName = std::move(unitName); }

private:
    QPointer<QLineEdit> m_field;
    WeightScaleService *m_service;
    QMetaObject::Connection m_sub;
    std::function<QString()> m_unitName;
    std::optional<QString> m_last;
    int m_stableCount = 0;
};
