// The text files of cardomex-2006 are in the Windows Latin-1 code page.
#pragma once

#include "lib/maths/strings/text_files.h"

namespace plot_files = text_files;
