#pragma once
// The scale side of the scale-reading weight dialog: connects the scale to
// the saved port when needed, listens to its weights and writes each stable
// reading into the dialog's weight field, converted once into the field's
// unit (whole grams, any other unit with three decimals).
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

    // A reading as text with three decimals in the unit the scale weighs in.
    // A reading without a unit above 10 is taken as grams; one that named
    // its unit holds its kilograms already.
    static QString normalizeWeight(const ScaleReading &reading);
    // The same reading in kilograms, before any check that it can be sold:
    // every place that shows or takes a scale reading reads it so.
    static double kilogramsOf(const ScaleReading &reading);
    // Three readings in a row within the tolerance of the first of them
    // (texts in `unit`).
    bool isStableWeight(const QString &text, weightunits::Unit unit = weightunits::Unit::Kilogram);

    void onReading(const ScaleReading &reading);
    // The unit the field is read in (its name); unset: kilograms.
    void setFieldUnit(std::function<QString()> unitName) { m_unitName = std::move(unitName); }
    // Called once for each steady weight the field's unit cannot take.
    void setOnRefused(std::function<void()> refused) { m_onRefused = std::move(refused); }

    // Writes a weight into the field as its text in `unit`; the field holds
    // that weight whole for as long as its text stays as written.
    void showWeight(double weight, weightunits::Unit unit);
    // The weight written by showWeight while the field still shows it (and
    // shows it in `unitName`); none for a typed text.
    std::optional<double> shownWeight(const QString &unitName) const;

signals:
    // A weight was written (also when the text stayed the same).
    void weightShown();

private:
    QPointer<QLineEdit> m_field;
    WeightScaleService *m_service;
    QMetaObject::Connection m_sub;
    std::function<QString()> m_unitName;
    std::function<void()> m_onRefused;
    struct Shown {
        QString text;
        double weight = 0;
        weightunits::Unit unit = weightunits::Unit::Kilogram;
    };
    std::optional<Shown> m_shown;
    std::optional<QString> m_last;
    weightunits::Unit m_lastUnit = weightunits::Unit::Kilogram;
    int m_stableCount = 0;
};
