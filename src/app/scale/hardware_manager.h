#pragma once
// The process-wide owner of the scale: one port, one reader, one weight
// stream for the whole program.

#include "scale/weight_scale_service.h"

class HardwareManager {
public:
    static HardwareManager &instance();
    WeightScaleService &service() { return m_service; }

    HardwareManager(const HardwareManager &) = delete;
    HardwareManager &operator=(const HardwareManager &) = delete;

private:
    HardwareManager() = default;
    WeightScaleService m_service;
};
