#!/usr/bin/env python3
"""Checks of the include-direction check on small trees."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "include_layers.py")

# A tree that keeps the order: each folder includes its own and lower ones,
# minihost includes a boundary record by its bare name, from any level.
CLEAN = {
    "module/host/host_records.h": "#pragma once\n",
    "module/host/host_calls.h": '#include "host_records.h"\n',
    "module/host/all_records.h": '#include "host_records.h"\n',
    "module/host/title_records.h": "#pragma once\n",
    "module/host/image_records.h": "#pragma once\n",
    "module/text/text_primitives.h": '#include "host/host_records.h"\n',
    "module/step/run_state.h": '#include "host/host_records.h"\n#include "step/statement_slot_numbers.h"\n',
    "module/plots/plot_writer.h": '#include "step/run_state.h"\n#include "text/text_primitives.h"\n',
    "module/legends/legend_writers.h": '#include "plots/plot_writer.h"\n',
    "module/run/procedure_main.cpp": '#include <cstring>\n#include "legends/legend_writers.h"\n',
    "minihost/core/host.h": '#include "host_records.h"\n',
    "minihost/core/host.cpp": '#include "core/host.h"\n#include "host_calls.h"\n',
    "minihost/core/statements.h": "#pragma once\n",
    "minihost/data/data_library.h": '#include "all_records.h"\n',
    "minihost/data/library.cpp": '#include "core/statements.h"\n#include "data/data_library.h"\n',
    "minihost/objects/object_model.h": '#include "host_records.h"\n',
    "minihost/kernel/named_items.h": '#include "host_records.h"\n',
    "minihost/display/display.cpp": '#include "core/host.h"\n#include "kernel/named_items.h"\n',
    "minihost/graph/graph_objects.cpp": '#include "data/data_library.h"\n#include "objects/object_model.h"\n',
    "minihost/parser/statement_parser.cpp": '#include "core/statements.h"\n#include "data/data_library.h"\n',
    "minihost/titles/title_lines.h": '#include "title_records.h"\n',
    "minihost/loader/loader.h": '#include "image_records.h"\n',
    "minihost/program/program.h": '#include "core/statements.h"\n',
    "minihost/program/run_program.cpp": '#include "data/data_library.h"\n#include "loader/loader.h"\n'
                                        '#include "program/program.h"\n#include "titles/title_lines.h"\n',
    "minihost/main.cpp": '#include "core/host.h"\n#include "program/program.h"\n',
}


def run(extra):
    with tempfile.TemporaryDirectory() as root:
        for name, text in {**CLEAN, **extra}.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        p = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return p.returncode, p.stdout


class IncludeLayers(unittest.TestCase):
    def test_a_tree_in_order_passes(self):
        self.assertEqual(run({}), (0, ""))

    def test_faults_are_named_with_file_line_and_folders(self):
        cases = [
            ("plots includes legends",
             {"module/plots/plot_roles.cpp": '#include "plots/plot_writer.h"\n#include "legends/legend_writers.h"\n'},
             'module/plots/plot_roles.cpp:2: module/plots/ includes "legends/legend_writers.h" of module/legends/'),
            ("step includes run",
             {"module/step/run_support.h": '#pragma once\n\n#include "run/run_steps.h"\n'},
             'module/step/run_support.h:3: module/step/ includes "run/run_steps.h" of module/run/'),
            ("host includes text",
             {"module/host/allocation.h": '#include "text/text_primitives.h"\n'},
             'module/host/allocation.h:1: module/host/ includes "text/text_primitives.h" of module/text/'),
            ("a relative path upwards",
             {"module/text/word_scan.h": '#include "../color/color_value.h"\n'},
             'module/text/word_scan.h:1: module/text/ includes "../color/color_value.h" of module/color/'),
            ("a folder outside the order",
             {"module/misc/helpers.h": "#pragma once\n"},
             "module/misc/helpers.h:1: the folder module/misc/ has no place in the include order"),
            ("an include of a folder outside the order",
             {"module/plots/region_layer.cpp": '#include "misc/helpers.h"\n'},
             'module/plots/region_layer.cpp:1: module/plots/ includes "misc/helpers.h" of module/misc/, '
             "which has no place in the include order"),
            ("minihost reaches past the boundary",
             {"minihost/graph/output.cpp": '#include "core/host.h"\n#include "step/run_state.h"\n'},
             'minihost/graph/output.cpp:2: minihost/ includes "step/run_state.h" of module/step/'),
            ("minihost by a relative path",
             {"minihost/data/table.cpp": '#include "../../module/plots/plot_writer.h"\n'},
             'minihost/data/table.cpp:1: minihost/ includes "../../module/plots/plot_writer.h" of module/plots/'),
            ("minihost core includes a service area",
             {"minihost/core/kernel_operations.cpp": '#include "core/host.h"\n#include "data/data_library.h"\n'},
             'minihost/core/kernel_operations.cpp:2: minihost/core/ includes "data/data_library.h" of '
             "minihost/data/, which stands above it"),
            ("a minihost service area includes the program reader",
             {"minihost/titles/title_statements.cpp": '#include "program/program.h"\n'},
             'minihost/titles/title_statements.cpp:1: minihost/titles/ includes "program/program.h" of '
             "minihost/program/, which stands above it"),
            ("minihost folders of one level include each other",
             {"minihost/parser/statement_parser.h": '#include "titles/title_lines.h"\n'},
             'minihost/parser/statement_parser.h:1: minihost/parser/ includes "titles/title_lines.h" of '
             "minihost/titles/, which stands beside it"),
            ("minihost upwards by a relative path",
             {"minihost/objects/streams.cpp": '#include "../program/program.h"\n'},
             'minihost/objects/streams.cpp:1: minihost/objects/ includes "../program/program.h" of '
             "minihost/program/, which stands above it"),
            ("a file of minihost/ itself, above every folder",
             {"minihost/version.h": "#pragma once\n",
              "minihost/loader/loader.cpp": '#include "loader/loader.h"\n#include "version.h"\n'},
             'minihost/loader/loader.cpp:2: minihost/loader/ includes "version.h" of minihost/, '
             "which stands above it"),
            ("a minihost folder outside the order",
             {"minihost/misc/helpers.h": "#pragma once\n"},
             "minihost/misc/helpers.h:1: the folder minihost/misc/ has no place in the include order"),
            ("an include of a minihost folder outside the order",
             {"minihost/misc/helpers.h": "#pragma once\n",
              "minihost/graph/graph_output.cpp": '#include "misc/helpers.h"\n'},
             ("minihost/misc/helpers.h:1: the folder minihost/misc/ has no place in the include order",
              'minihost/graph/graph_output.cpp:1: minihost/graph/ includes "misc/helpers.h" of minihost/misc/, '
              "which has no place in the include order")),
        ]
        for name, extra, lines in cases:
            lines = (lines,) if isinstance(lines, str) else lines
            with self.subTest(name):
                rc, out = run(extra)
                self.assertEqual(rc, 1, out)
                for line in lines:
                    self.assertIn(line, out)
                self.assertEqual(len(out.splitlines()), len(lines), out)

    def test_minihost_own_folder_of_a_module_name_is_its_own(self):
        # minihost has a text/ of its own; including it is no reach into
        # module/text/, and it is held to minihost's order.
        own_text = {"minihost/text/text_services.h": '#include "core/host.h"\n'}
        rc, out = run({**own_text, "minihost/parser/lexer.cpp": '#include "text/text_services.h"\n'})
        self.assertEqual((rc, out), (0, ""))
        rc, out = run({**own_text, "minihost/core/options.cpp": '#include "text/text_services.h"\n'})
        self.assertEqual((rc, out), (1, 'minihost/core/options.cpp:1: minihost/core/ includes "text/text_services.h" '
                                        "of minihost/text/, which stands above it\n"))


if __name__ == "__main__":
    unittest.main()
