#!/usr/bin/env bash
# The include rules of the folder READMEs: no folder but app/ includes the window; a folder's widgets include
# no other folder's widgets; the window uses a screen through its class, never the widgets inside it; the
# shared controls know no screen, and the widget-free base knows no widgets. Prints every offending include.
set -uo pipefail
cd "$1"
status=0
screen_folders="forms tester submit firmware testrun reports overview history"
offending() { # what, folders, include pattern
    local hits
    hits=$(grep -rnE --include='*.h' --include='*.cpp' "^#include [<\"]($3)[>\"]" $2 || true)
    [ -z "$hits" ] && return
    echo "$1:"
    echo "$hits"
    status=1
}
offending "screens including the window" "$screen_folders app/uicontrols core" \
    'tformmain\.h|mainmenu\.h|formrunwindow\.h|windowsettings\.h|historyrecording\.h|tformtestcomplete\.h'
offending "the window including a screen's inner widgets" "app/*.h app/*.cpp" \
    'reportview\.h|reportviewaccessible\.h|reportlines\.h|checkgridview\.h|shopview\.h|unitchart\.h|typinglimit\.h'
offending "shared controls including a screen or core" "app/uicontrols" \
    '[a-z]*screen\.h|eventpump\.h|programfolder\.h|settings[a-z]*\.h'
offending "widget-free code including widgets" "core" 'Q(Widget|Frame|Label|LineEdit|ComboBox|ToolButton|Dialog)[A-Za-z]*'

# The headers of each folder's widget target (add_library(veko...ui ...) in its CMakeLists.txt) are its widgets.
widget_headers() { # folder
    awk '/add_library\(veko[a-z]*ui /{on=1} on{print} on&&/\)/{on=0}' "$1/CMakeLists.txt" |
        grep -oE '[a-z_]+\.cpp' | sed 's/\.cpp$/.h/' | while read -r header; do
            [ -e "$1/$header" ] && echo "$header"
        done
}
for folder in $screen_folders; do
    others=$(for other in $screen_folders; do
        [ "$other" != "$folder" ] && widget_headers "$other"
    done | sed 's/\./\\./g' | paste -sd'|')
    [ -n "$others" ] && offending "$folder including another folder's widgets" "$folder" "$others"
done
exit $status
