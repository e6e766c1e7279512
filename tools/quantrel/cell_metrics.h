// The "Metrics Data" command of the two symmetry calculators: a cell from
// its typed lengths and angles, optionally in another setting, and the
// report of its metrics.
#pragma once

#include <string>

#include "lib/crystal/cryst_types/crystal_metrics.h"

namespace TELK_Cell_Metrics {

struct Metrics_Result {
  bool reported = false;  // false: stopped, the text box keeps its text
  std::string message;    // an error box to show (may come with a report)
  std::string text;       // the report, lines ended by "\r\n"
};

// axes and angles: the two fields (40 characters read); setting: the setting
// field, filled with "a,b,c;0,0,0" when blank.  blank_axes_message: the text
// shown for a blank axes field (empty: nothing shown).  The cell is replaced
// when the command gets as far as the report.  The report has no title: it
// begins with " => Direct cell parameters:" in any setting.
Metrics_Result Metrics_Command(const std::string& axes, const std::string& angles, std::string& setting,
                               TELK_Crystal_Metrics::Cell_Type& cell, const std::string& blank_axes_message);

std::string Report_Cell_Metrics(const TELK_Crystal_Metrics::Cell_Type& cell);

}  // namespace TELK_Cell_Metrics
