#pragma once
// A label printer to print one job on: its language and an open connection,
// which the caller closes after the job.

#include "labels/label_connection.h"
#include "labels/label_printer_profile.h"

#include <memory>

struct PrinterChoice {
    LabelProtocol protocol = LabelProtocol::tspl;
    std::unique_ptr<LabelConnection> connection;
};
