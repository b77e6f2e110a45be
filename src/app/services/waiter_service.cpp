#include "services/waiter_service.h"
