#!/usr/bin/env bash
# The include rules of the folder READMEs: a screen's folder never includes the window, the shared controls
# know no screen, and the widget-free base knows no widgets. Prints every offending include.
set -uo pipefail
cd "$1"
status=0
offending() { # what, folders, include pattern
    local hits
    hits=$(grep -rnE --include='*.h' --include='*.cpp' "^#include [<\"]($3)[>\"]" $2 || true)
    [ -z "$hits" ] && return
    echo "$1:"
    echo "$hits"
    status=1
}
offending "screens including the window" "forms tester submit firmware app/uicontrols" \
    'tformmain\.h|mainmenu\.h|formrunwindow\.h|windowsettings\.h'
offending "shared controls including a screen or core" "app/uicontrols" \
    '[a-z]*screen\.h|eventpump\.h|programfolder\.h|settings[a-z]*\.h'
offending "widget-free code including widgets" "core" 'Q(Widget|Frame|Label|LineEdit|ComboBox|ToolButton|Dialog)[A-Za-z]*'
exit $status
