// bench_quelvane_frames file.tkr [repeats]: best frame times in milliseconds,
// offscreen: a 2-D redraw of the c* plane with the file's intensities, and a
// 3-D drag step (points turned, depth-sorted and drawn).  JSON on stdout.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/reciprocal_viewer/best_ms.h"
#include "platform/os.h"
#include "viewers/reciprocal-viewer/quelvane_window.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const int n = argc > 2 ? std::atoi(argv[2]) : 5;
  platform::set_env("QT_QPA_PLATFORM", "offscreen");
  if (!wkit::WInitialise()) return 1;
  quelvane::Register_Tables();
  if (!wkit::WindowOpen(wkit::WindowOption::Resizable, wkit::DefaultPosition, wkit::DefaultPosition, 900, 760, 30001,
                        "quelvane"))
    return 1;
  quelvane::Frame_State F;
  quelvane::Init_Frame(F);
  F.plot_window = wkit::WindowSplit(wkit::SplitStyle::Stacked, 1, 4).plot;
  const std::string file = argv[1];
  platform::change_directory(platform::folder_part(file));
  if (!quelvane::Open_File(F, platform::file_name_part(file))) return 1;
  const double plane_ms = best_ms(n, [&] { quelvane::Draw_Plane(F); });
  quelvane::Menu_Command(F, quelvane::Cmd_3D);
  wkit::Message m;
  m.kind = wkit::MessageKind::ButtonDown, m.window = F.plot_window, m.value1 = 1;
  quelvane::Mouse_Button_Down(F, m);
  m.kind = wkit::MessageKind::MouseMove, m.keys = wkit::HeldLeft;
  const double drag_ms = best_ms(n, [&] {
    m.x += 3.0f;
    quelvane::Mouse_Move(F, m);
  });
  std::printf("{\"observed\": %d, \"plane_ms\": %.3f, \"points\": %d, \"drag_frame_ms\": %.3f}\n", F.V.Ref_Obs.NRef,
              plane_ms, F.V.N_Spots, drag_ms);
  wkit::WindowClose();
  return 0;
}
