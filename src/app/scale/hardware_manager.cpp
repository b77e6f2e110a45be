#include "scale/hardware_manager.h"

HardwareManager &HardwareManager::instance()
{
    // Created on first use; lives until the process ends.
    static HardwareManager *s_instance = new HardwareManager;
    return *s_instance;
}
