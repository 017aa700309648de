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
# minihost includes a boundary record by its bare name.
CLEAN = {
    "module/host/host_records.h": "#pragma once\n",
    "module/host/host_calls.h": '#include "host_records.h"\n',
    "module/text/text_primitives.h": '#include "host/host_records.h"\n',
    "module/step/run_state.h": '#include "host/host_records.h"\n#include "step/statement_slot_numbers.h"\n',
    "module/plots/plot_writer.h": '#include "step/run_state.h"\n#include "text/text_primitives.h"\n',
    "module/legends/legend_writers.h": '#include "plots/plot_writer.h"\n',
    "module/run/procedure_main.cpp": '#include <cstring>\n#include "legends/legend_writers.h"\n',
    "minihost/core/host.h": '#include "host_records.h"\n',
    "minihost/core/host.cpp": '#include "core/host.h"\n#include "host_calls.h"\n',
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
        ]
        for name, extra, line in cases:
            with self.subTest(name):
                rc, out = run(extra)
                self.assertEqual(rc, 1, out)
                self.assertIn(line, out)
                self.assertEqual(len(out.splitlines()), 1, out)

    def test_minihost_own_folder_of_a_module_name_is_its_own(self):
        # minihost has a text/ of its own; including it is no reach into module/text/.
        rc, out = run({"minihost/text/text_services.h": "#pragma once\n",
                       "minihost/core/options.cpp": '#include "text/text_services.h"\n'})
        self.assertEqual((rc, out), (0, ""))


if __name__ == "__main__":
    unittest.main()
