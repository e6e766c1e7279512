#pragma once
// The call-back window kit: one header for the programs that use it.
#include "kits/rwkit/rwkit_core.h"
#include "kits/rwkit/rwkit_dialogs.h"
#include "kits/rwkit/rwkit_system.h"
