// The text files of cardomex are in the Windows Latin-1 code page.
#pragma once

#include "lib/maths/strings/text_files.h"

namespace cardomex_files = text_files;
