#!/usr/bin/env python3
"""The layers, checked over the sources.

Every include names its folder from the project's root, and each folder may include only the folders its row
below allows (a header of the file's own folder is included by its bare name). Widget code lives in ui/
folders, app/ and uicontrols/; no other folder includes a ui/ header, app/ or a widget. Prints every offending
include and exits 1 when there is one.
"""
import re
import subprocess
import sys
from pathlib import Path, PurePosixPath

HISTORY_CORE = "history/record history/seal history/store history/shop history/shop/dashboard"
WIDGETS = "uicontrols forms/ui tester/ui testrun/ui reports/ui overview/ui firmware/ui submit/ui history/ui"
LIBRARIES = f"core tester testrun testrun/document reports overview firmware submit {HISTORY_CORE}"

# folder: the folders its files may include besides their own. History's widget-free core is one library whose
# roles may use one another.
ALLOWED = {
    "core": "",
    "uicontrols": "",
    "tester": "core",
    "tester/ui": "core tester uicontrols",
    "sim": "core tester sim/isp",
    "sim/isp": "core",
    "sim/usb": "core sim",
    "sim/tool": "core sim sim/usb",
    "testrun/document": "",
    "testrun": "core tester testrun/document",
    "testrun/ui": "core testrun testrun/document uicontrols",
    "testrun/cli": f"core tester testrun testrun/document reports {HISTORY_CORE}",
    "reports": "core",
    "reports/cli": "core reports",
    "reports/ui": "core reports uicontrols",
    "overview": "testrun/document",
    "overview/ui": "overview testrun/document uicontrols",
    "firmware": "core tester",
    "firmware/ui": "core firmware tester uicontrols",
    "submit": "core",
    "submit/ui": "core submit uicontrols",
    "forms/ui": "core uicontrols",
    "history/record": f"core testrun/document {HISTORY_CORE}",
    "history/seal": f"core testrun/document {HISTORY_CORE}",
    "history/store": f"core testrun/document {HISTORY_CORE}",
    "history/shop": f"core testrun/document {HISTORY_CORE}",
    "history/shop/dashboard": f"core testrun/document overview {HISTORY_CORE}",
    "history/cli": f"core testrun/document {HISTORY_CORE}",
    "history/ui": f"core testrun/document uicontrols {HISTORY_CORE}",
    "app": f"{LIBRARIES} {WIDGETS}",
    "packaging/icons": "",
    "tools/manual": f"app sim {LIBRARIES} {WIDGETS} tests/ui",
}
# Headers inside a screen that the window reaches only through the screen's class.
WINDOW_MUST_NOT_INCLUDE = set(
    "reports/ui/reportview.h reports/ui/reportviewaccessible.h reports/ui/reportlines.h "
    "overview/ui/checkgridview.h history/ui/shopview.h history/ui/unitchart.h forms/ui/typinglimit.h".split())
WIDGET_FOLDERS = set(WIDGETS.split()) | {"app", "tools/manual", "packaging/icons"}

INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)
WIDGET_INCLUDE = re.compile(r"^#include <Q(Widget|Frame|Label|LineEdit|ComboBox|ToolButton|Dialog|Application)\w*>",
                            re.M)


def line_of(text, position):
    return text.count("\n", 0, position) + 1


def problems(root, files):
    tracked = set(files)
    for name in files:
        path = PurePosixPath(name)
        folder = str(path.parent)
        if folder not in ALLOWED:
            yield f"{name}: its folder has no row in the layers table"
            continue
        permitted = set(ALLOWED[folder].split()) | {folder}
        text = (root / name).read_text(encoding="utf-8")
        for match in INCLUDE.finditer(text):
            header = match.group(1)
            where = f"{name}:{line_of(text, match.start())}"
            if header.endswith(".moc"):
                continue
            if "/" not in header:
                if f"{folder}/{header}" not in tracked:
                    yield f'{where}: "{header}" is neither in its own folder nor named from the root'
                continue
            if str(PurePosixPath(header).parent) not in permitted:
                yield f"{where}: {folder} may not include {header}"
            if folder == "app" and header in WINDOW_MUST_NOT_INCLUDE:
                yield f"{where}: the window uses the screen, not the widget {header} inside it"
        if folder not in WIDGET_FOLDERS:
            for match in WIDGET_INCLUDE.finditer(text):
                yield f"{name}:{line_of(text, match.start())}: widget-free code includes a widget"


def main():
    root = PurePosixPath(sys.argv[1])
    listed = subprocess.run(["git", "-C", str(root), "ls-files", "*.h", "*.cpp"], capture_output=True, text=True,
                            check=True).stdout.split()
    files = [f for f in listed if not f.startswith(("tests/", "bench/", "cmake/"))]
    if not files:
        sys.exit("no sources found")
    found = list(problems(Path(root), files))
    for problem in found:
        print(problem)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
