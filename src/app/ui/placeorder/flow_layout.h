#pragma once
// FlowLayout now lives with the shared controls.
#include "ui/common/flow_layout.h"
