#pragma once
// The call-back window kit: one header for the programs that use it.
#include "platform/rwkit/rwkit_core.h"
#include "platform/rwkit/rwkit_dialogs.h"
#include "platform/rwkit/rwkit_system.h"
