// Live_Plot_Draw of the brucite X-ray pattern into a 1280x800 bitmap, as
// after a run (redraw): observed markers, calculated and difference curves,
// 1,000 reflection ticks, frame, axes and titles.
//
// The calculated curve is a nine-point running mean of the observed one and
// the ticks sit at 5 + 145 (j + 0.5) / 1000 degrees: compare_matplotlib.py
// builds the same arrays.  `--save FILE` writes the picture (by extension)
// once and leaves.  BM_PaneLines puts 10,000 job lines into a shown text pane.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "main/wzdvk/live_plot.h"
#include "main/wzdvk/pane_output.h"
#include "platform/os.h"
#include "kits/wkit/wkit.h"

namespace {

Run_Model::Control_File_Model& Model() {
  static Run_Model::Control_File_Model m;
  static bool ready = false;
  if (ready) return m;
  ready = true;
  auto& r = m.Pattern(1);
  std::ifstream in(TELK_BENCH_PATTERN);
  float x = 0, y = 0;
  while (in >> x >> y) r.TXV.push_back(x), r.Y.push_back(y);
  const int n = static_cast<int>(r.TXV.size());
  r.NPTS = n;
  r.Thmin = r.TXV.front();
  r.Thmax = r.TXV.back();
  for (int i = 0; i < n; ++i) {
    float sum = 0;
    int k = 0;
    for (int j = std::max(0, i - 4); j <= std::min(n - 1, i + 4); ++j) sum += r.Y[j], ++k;
    r.YC.push_back(sum / static_cast<float>(k));
  }
  m.Nph = 1;
  m.Phase(1);
  m.In_Pattern(1, 1);
  m.Reflections.resize(1);
  for (int j = 0; j < 1000; ++j) {
    Run_Model::Reflection_Row row;
    row.Phase = 1;
    row.REFS[1] = 5.0f + 145.0f * (static_cast<float>(j) + 0.5f) / 1000.0f;
    m.Reflections[0].Rows.push_back(row);
  }
  return m;
}

bool Open_Pane() {
  static int pane = 0;
  if (pane > 0) return true;
  if (!platform::get_env("QT_QPA_PLATFORM")) platform::set_env("QT_QPA_PLATFORM", "offscreen");
  if (!wkit::WInitialise()) return false;
  pane = wkit::WindowOpenChild(wkit::WindowOption::None, 0, 0, 1280, 800, "live plot");
  if (pane <= 0 || wkit::window_width(pane) != 1280 || wkit::window_height(pane) != 800) return false;
  Live_Plot::Plot_State& st = Live_Plot::State();
  st.Pane = pane;
  st.Cycle_Counter = 12;
  st.Chi2 = 2.35f;
  Model().Pattern(1).Dat_Name = "Brucite_X-Ray";
  Model().Pattern(1).Dat_Ext = ".xy";
  Live_Plot::Live_Plot_Limits(Model());
  Live_Plot::Live_Plot_Frame();
  return true;
}

void BM_LivePlotDraw(benchmark::State& state) {
  if (!Open_Pane()) {
    state.SkipWithError("no offscreen window of 1280x800");
    return;
  }
  for (auto _ : state) Live_Plot::Live_Plot_Draw(Model(), true);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Model().Pattern(1).TXV.size()));
}
BENCHMARK(BM_LivePlotDraw)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// 10,000 job lines into the text pane of a shown main window, as a run
// writes them: each painted at once, throttled.
void BM_PaneLines(benchmark::State& state) {
  if (!Open_Pane()) {
    state.SkipWithError("no offscreen window");
    return;
  }
  if (Pane_Output::Text_Pane() < 0) {
    if (!wkit::WindowOpen(wkit::WindowOption::Resizable, wkit::DefaultPosition, wkit::DefaultPosition, 896, 717, 0,
                          "Zandrovi Program")) {
      state.SkipWithError("no main window");
      return;
    }
    Pane_Output::Text_Pane() = wkit::WindowSplit(wkit::SplitStyle::SideBySide, 1024, 1024).text;
  }
  const std::string line = " => R-Factors:   11.9      16.9     Chi2:  6.88     DW-Stat.:  0.123";
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) Pane_Output::Append_Pane_Text(line);
    state.PauseTiming();
    wkit::text_pane_clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PaneLines)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--save") == 0) {
    if (!Open_Pane()) return 1;
    Live_Plot::Live_Plot_Draw(Model(), true);
    wkit::IGrSelect(wkit::SelectKind::Window, Live_Plot::State().Pane);
    if (!wkit::save_picture(argv[2])) {
      std::fprintf(stderr, "%s\n", wkit::error_text().c_str());
      return 1;
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
