#include "platform/rwkit/rwkit.h"
