#pragma once
// The label engine's printer languages: a job is start(template), one
// encodeRow per packed row, then end(). TSPL prints each row as a BITMAP
// label; ESC/POS as a GS v 0 raster image followed by a form feed.

#include "labels/label_raster.h"
#include "labels/label_template.h"
#include "print/escpos_builder.h"

#include <QByteArray>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class LabelEncoder {
public:
    virtual ~LabelEncoder() = default;
    // Prepares what the encoder needs; false when it cannot (nothing can be printed).
    virtual QCoro::Task<bool> init();
    virtual QByteArray start(const LabelTemplate &tpl) = 0;
    virtual QByteArray encodeRow(const PackedBitmap &row) = 0;
    virtual QByteArray end() = 0;
};

class TsplEncoder final : public LabelEncoder {
public:
    QByteArray start(const LabelTemplate &tpl) override;
    QByteArray encodeRow(const PackedBitmap &row) override;
    QByteArray end() override { return {}; }

    // Millimetres: whole numbers without decimals, others with one.
    static QString mm(double v);
    static int leftOffsetDots(const LabelTemplate &tpl);
};

class EscPosEncoder final : public LabelEncoder {
public:
    using ProfileLoader = std::function<std::optional<CapabilityProfile>()>;
    // The loader gives the command builder's capability profile (nothing: it failed).
    explicit EscPosEncoder(ProfileLoader loader = {});

    QCoro::Task<bool> init() override;
    bool isReady() const { return m_profile.has_value(); }
    QByteArray start(const LabelTemplate &tpl) override;
    // No bytes before init has loaded the profile, or for a row the command cannot carry.
    QByteArray encodeRow(const PackedBitmap &row) override;
    QByteArray end() override { return {}; }

private:
    ProfileLoader m_loader;
    std::optional<CapabilityProfile> m_profile;
};
