#pragma once
// Records the documents handed to the share and print steps instead of
// keeping and opening them. Installs itself while it lives.

#include "platform/pdf_output.h"

#include <vector>

class RecordingPdfOutput final : public PdfOutput {
public:
    struct Handed {
        QByteArray pdf;
        QString name;
    };
    RecordingPdfOutput() { PdfOutput::install(this); }
    ~RecordingPdfOutput() override { PdfOutput::install(nullptr); }

    QCoro::Task<bool> share(QByteArray pdf, QString fileName) override
    {
        shared.push_back({pdf, fileName});
        co_return works;
    }
    QCoro::Task<bool> print(QByteArray pdf, QString jobName) override
    {
        printed.push_back({pdf, jobName});
        co_return works;
    }

    bool works = true;
    std::vector<Handed> shared;
    std::vector<Handed> printed;
};
