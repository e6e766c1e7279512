// Live_Plot_Draw of the brucite X-ray pattern into a 1280x800 bitmap, as
// after a run (redraw): observed markers, calculated and difference curves,
// 1,000 reflection ticks, frame, axes and titles.
//
// The calculated curve is a nine-point running mean of the observed one and
// the ticks sit at 5 + 145 (j + 0.5) / 1000 degrees: compare_matplotlib.py
// builds the same arrays.  `--save FILE` writes the picture (by extension)
// once and leaves.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "main/wzdvk/live_plot.h"
#include "platform/os.h"
#include "platform/wkit/wkit.h"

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
