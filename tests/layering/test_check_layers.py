#!/usr/bin/env python3
"""The layering check on a small tree: every spelling of a reach is refused,
and what the layers allow passes."""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).with_name("check_layers.py")

TREE = {
    "platform/os.h": "",
    "lib/maths/text.h": "",
    "lib/maths/text.cpp": '#include "text.h"\n#include "platform/os.h"\n#include <vector>\n',
    "kits/wkit/wkit.h": '#include "lib/maths/text.h"\n',
    "main/model/model.h": '#include "lib/maths/text.h"\n',
    "main/cycle/background.h": "",
    "editor/app/window.cpp": '#include "window.h"\n#include "main/model/model.h"\n#include "kits/wkit/wkit.h"\n',
    "editor/app/window.h": "",
    "plot/plot.h": "",
    "tools/pyrvant/p.h": "",
    "tools/quantrel/q.cpp": '#include "tools/pyrvant/p.h"\n',
    "CMakeLists.txt": "",
}


def run(root, *args):
    out = subprocess.run([sys.executable, str(CHECK), str(root), *args], capture_output=True, text=True)
    return out.returncode, out.stdout


class Layering(unittest.TestCase):
    def tree(self, extra):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        root = pathlib.Path(tmp.name)
        for name, text in {**TREE, **extra}.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        return root

    def test_allowed_tree_passes(self):
        code, out = run(self.tree({}))
        self.assertEqual(code, 0, out)

    def test_every_spelling_of_a_reach_is_refused(self):
        cases = [
            # (file, include line, what the message names)
            ("editor/app/a.cpp", '#include "main/cycle/background.h"', "main/cycle/background.h"),
            ("editor/app/a.cpp", '#include "../../main/cycle/background.h"', "main/cycle/background.h"),
            ("editor/app/a.cpp", '#include <main/cycle/background.h>', "main/cycle/background.h"),
            ("editor/app/a.cpp", '#  include   "./../../main/cycle/../cycle/background.h"', "main/cycle/background.h"),
            ("editor/app/a.cpp", '#include "../../plot/plot.h"', "plot/plot.h"),
            ("main/model/m.cpp", '#include "../cycle/background.h"', "main/cycle/background.h"),
            ("lib/maths/b.cpp", '#include "../../kits/wkit/wkit.h"', "kits/wkit/wkit.h"),
            ("lib/maths/b.cpp", '#include <editor/app/window.h>', "editor/app/window.h"),
            ("platform/p.cpp", '#include "../lib/maths/text.h"', "lib/maths/text.h"),
            ("kits/wkit/k.cpp", '#include "../../main/model/model.h"', "main/model/model.h"),
            # The preprocessor joins a line that ends in a backslash to the next.
            ("editor/app/a.cpp", '#include \\\n"main/cycle/background.h"', "main/cycle/background.h"),
            ("editor/app/a.cpp", '#  inc\\\nlude <main/cycle/\\\nbackground.h>', "main/cycle/background.h"),
        ]
        for name, line, target in cases:
            with self.subTest(line=line, file=name):
                code, out = run(self.tree({name: line + "\n"}))
                self.assertEqual(code, 1, out)
                self.assertIn(f"{name}:1: ", out)
                self.assertIn(target, out)

    def test_include_folder_of_a_target_is_followed(self):
        # A program that puts main/ on its include path reaches main/cycle by "cycle/...".
        root = self.tree({
            "editor/CMakeLists.txt": "target_include_directories(e PRIVATE ${PROJECT_SOURCE_DIR}/main)\n",
            "editor/app/a.cpp": '#include "cycle/background.h"\n',
        })
        code, out = run(root)
        self.assertEqual(code, 1, out)
        self.assertIn("main/cycle/background.h", out)

    def test_include_folder_relative_to_its_cmake_file_is_followed(self):
        cases = [
            ("editor/CMakeLists.txt", "../main"),
            ("editor/CMakeLists.txt", "${CMAKE_CURRENT_LIST_DIR}/../main"),
            ("editor/CMakeLists.txt", '"${CMAKE_CURRENT_SOURCE_DIR}/../main"'),
            ("editor/CMakeLists.txt", "$<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/../main>"),
            ("editor/app/sources.cmake", "../../main"),
            ("editor/app/sources.cmake", "${CMAKE_CURRENT_LIST_DIR}/../../main"),
        ]
        for lists, folder in cases:
            with self.subTest(lists=lists, folder=folder):
                root = self.tree({
                    lists: f"target_include_directories(e PRIVATE\n  SYSTEM {folder})  # the main program's\n",
                    "editor/app/a.cpp": '#include "cycle/background.h"\n',
                })
                code, out = run(root)
                self.assertEqual(code, 1, out)
                self.assertIn("editor/app/a.cpp:1: includes main/cycle/background.h", out)

    def test_include_through_a_macro_is_followed_or_refused(self):
        cases = [
            ('#define H "main/cycle/background.h"\n#include H\n', "includes main/cycle/background.h"),
            ('#define G <main/cycle/background.h>\n#define H G\n#include H\n', "includes main/cycle/background.h"),
            ('#include BACKGROUND_HEADER\n', "through the macro BACKGROUND_HEADER"),
            ('#define H H\n#include H\n', "through the macro H"),
        ]
        for text, says in cases:
            with self.subTest(text=text):
                code, out = run(self.tree({"editor/app/a.cpp": text}))
                self.assertEqual(code, 1, out)
                self.assertIn(says, out)
        code, out = run(self.tree({"editor/app/a.cpp": '#define H "window.h"\n#include H\n'}))
        self.assertEqual(code, 0, out)

    def test_main_libraries_linked_from_any_cmake_file_of_a_program_are_refused(self):
        cases = [
            ({"tools/quantrel/links.cmake": "target_link_libraries(q PRIVATE telk_main)\n"},
             "tools/quantrel/links.cmake:1: links telk_main"),
            ({"tools/quantrel/CMakeLists.txt": "include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/q.cmake)\n",
              "cmake/q.cmake": "\ntarget_link_libraries(q PRIVATE telk_wzdvk)\n"}, "cmake/q.cmake:2: links telk_wzdvk"),
            ({"tools/quantrel/CMakeLists.txt": "include(QLinks)\n", "cmake/QLinks.cmake": "set(L telk_main)\n"},
             "cmake/QLinks.cmake:1: links telk_main"),
        ]
        for files, says in cases:
            with self.subTest(says=says):
                code, out = run(self.tree(files))
                self.assertEqual(code, 1, out)
                self.assertIn(says, out)
        # The main program's own lists, and a file no program includes, may.
        code, out = run(self.tree({"main/cycle/links.cmake": "target_link_libraries(m telk_main)\n",
                                   "cmake/bench.cmake": "target_link_libraries(b telk_main)\n"}))
        self.assertEqual(code, 0, out)

    def test_symbolic_link_into_another_program_is_refused(self):
        root = self.tree({})
        (root / "editor/app/bg.h").symlink_to(root / "main/cycle/background.h")
        (root / "editor/app/b.cpp").write_text('#include "bg.h"\n')
        code, out = run(root)
        self.assertEqual(code, 1, out)
        self.assertIn("main/cycle/background.h", out)


# A small tree that CMake and the compiler build: what they see is checked,
# whatever the sources spell.
BUILT = {
    "CMakeLists.txt": "cmake_minimum_required(VERSION 3.16)\nproject(t CXX)\n"
                      "add_subdirectory(main)\nadd_subdirectory(tools/quantrel)\nadd_subdirectory(editor)\n",
    "main/CMakeLists.txt": "add_library(telk_control STATIC model/model.cpp)\n"
                           "target_include_directories(telk_control PUBLIC ${PROJECT_SOURCE_DIR})\n"
                           "add_library(telk_cycle STATIC cycle/background.cpp)\n"
                           "target_include_directories(telk_cycle PUBLIC ${PROJECT_SOURCE_DIR})\n",
    "main/model/model.cpp": '#include "main/model/model.h"\nint model() { return 1; }\n',
    "main/cycle/background.cpp": '#include "main/cycle/background.h"\nint background() { return 2; }\n',
    "main/cycle/background.h": "int background();\n",
    "tools/quantrel/CMakeLists.txt": "add_executable(q q.cpp)\ntarget_link_libraries(q PRIVATE telk_control)\n",
    "tools/quantrel/q.cpp": '#include "main/model/model.h"\nint main() { return model() - 1; }\n',
    "editor/CMakeLists.txt": "add_executable(e app/window.cpp)\ntarget_include_directories(e PRIVATE ${PROJECT_SOURCE_DIR})\n",
    "editor/app/window.cpp": '#include "window.h"\nint main() { return 0; }\n',
    "main/model/model.h": "int model();\n",
}


@unittest.skipUnless(shutil.which("cmake") and shutil.which("ninja"), "cmake and ninja build the small tree")
class WhatTheBuildSees(unittest.TestCase):
    def built(self, extra):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        root = pathlib.Path(tmp.name) / "src"
        for name, text in {**TREE, **BUILT, **extra}.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        build = root / "build"
        for cmd in (["cmake", "-S", str(root), "-B", str(build), "-G", "Ninja"], ["ninja", "-C", str(build)]):
            done = subprocess.run(cmd, capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return run(root, f"--build={build}")

    def test_allowed_tree_passes(self):
        code, out = self.built({})
        self.assertEqual(code, 0, out)

    def test_plants_that_the_sources_do_not_spell(self):
        cases = [
            # A header forced in by a compiler flag.
            ({"editor/CMakeLists.txt": BUILT["editor/CMakeLists.txt"] +
              "target_compile_options(e PRIVATE -include ${PROJECT_SOURCE_DIR}/main/cycle/background.h)\n"},
             "editor/app/window.cpp: includes main/cycle/background.h, of main/ outside its control-file layer (as the compiler"),
            # Another program's source compiled into this program's target.
            ({"tools/quantrel/CMakeLists.txt": BUILT["tools/quantrel/CMakeLists.txt"] +
              "target_sources(q PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../../main/cycle/background.cpp)\n"},
             "tools/quantrel/CMakeLists.txt: builds main/cycle/background.cpp into its target"),
            # An archive of the main program under a name the CMake text check does not know.
            ({"tools/quantrel/CMakeLists.txt": BUILT["tools/quantrel/CMakeLists.txt"] +
              "target_link_libraries(q PRIVATE telk_cycle)\n"},
             "tools/quantrel/CMakeLists.txt: links main/libtelk_cycle.a, built from main/cycle/background.cpp"),
            # The include split over two lines.
            ({"editor/app/window.cpp": '#include \\\n"main/cycle/background.h"\nint main() { return 0; }\n'},
             "includes main/cycle/background.h"),
        ]
        for files, says in cases:
            with self.subTest(says=says):
                code, out = self.built(files)
                self.assertEqual(code, 1, out)
                self.assertIn(says, out)


if __name__ == "__main__":
    unittest.main()
