#!/usr/bin/env bash
# Every window and dialog on a 1024x768 screen: each lies wholly on the screen, the dialogs open
# centred over the main window, and the main window can't be shrunk below a size that shows its
# headers whole. Screenshots of each: the main window, Preview, the report, Edit File Types with
# its search, the rule editor, About and the setup guide.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display 1024x768
e2e_start_pindle
window=$(e2e_wait_window '^OVRIN:Pindle$')

# The basic categories' types, rules with long destinations, files to preview, moves to report.
types="txt docx pdf odt rtf md doc xlsb xlsm log ini conf jpg jpeg png gif bmp svg tif tiff psd ai eps heic ico webp
mp4 mov wmv flv avi mkv mpeg mpg m4v webm mp3 wav aac flac ogg m4a wma aiff alac zip rar 7z tar gz bz2 xz iso jar
py js java cpp c cs php rb swift go ts json xml yml yaml sh bat ps1 tsx jsx scss less html css epub mobi azw azw3
fb2 ibook cbr cbz xls xlsx ods csv slk ppt pptx odp key pps"
sql="BEGIN;"
for type in $types; do sql+="INSERT INTO filetypes (file_type) VALUES ('$type');"; done
sorted="$HOME/Documents/Sorted by Pindle/Reports and Statements/2026/Finance and Insurance"
for type in pdf jpg png docx mp3 zip; do
  sql+="INSERT INTO sortingrule (keyword, file_type, destination, enabled, priority) VALUES ('*', '$type', '$sorted/$type', 1, 1);"
  echo "x" >"$HOME/Desktop/A rather long file name for the preview window number one.$type"
done
for i in $(seq 1 30); do
  sql+="INSERT INTO log (timestamp, title, message, file_size) VALUES ('2026-12-0$((i % 9 + 1)) 10:00:00', 'File Sorting Activity', 'Successfully moved $HOME/Desktop/Quarterly statement $i.pdf to $sorted/pdf/Quarterly statement $i.pdf', 0);"
done
e2e_sql "$sql COMMIT;"
[[ $(e2e_sql "SELECT COUNT(*) FROM filetypes") == 96 ]] || e2e_fail "the file types were not stored"

on_screen() {  # window id: lies wholly on the 1024x768 screen
  local x y width height
  read -r x y width height < <(e2e_window_geometry "$1")
  ((x >= 0 && y >= 0 && x + width <= 1024 && y + height <= 768)) ||
    e2e_fail "window '$2' lies at $x,$y ${width}x$height, off the 1024x768 screen"
}
centre_of() {
  local x y width height
  read -r x y width height < <(e2e_window_geometry "$1")
  echo "$((x + width / 2)) $((y + height / 2))"
}
centred() {  # window id, name: its centre lies near the main window's
  local mx my dx dy
  read -r mx my < <(centre_of "$window")
  read -r dx dy < <(centre_of "$1")
  ((mx - dx < 40 && dx - mx < 40 && my - dy < 40 && dy - my < 40)) ||
    e2e_fail "'$2' is centred at $dx,$dy, not over the main window at $mx,$my"
}
# Opens a window with a command, checks it and takes its picture, then closes it with the keys.
check_window() {  # title pattern, name, close keys
  local shown
  shown=$(e2e_wait_window "$1")
  sleep 1
  on_screen "$shown" "$2"
  centred "$shown" "$2"
  e2e_screenshot "$2"
  e2e_keys "$shown" "$3"
  e2e_wait_window_gone "$1"
}

# The main window at its starting size, with the rules it reads at start.
e2e_quit
e2e_start_pindle
window=$(e2e_wait_window '^OVRIN:Pindle$')
sleep 1
on_screen "$window" main
e2e_screenshot main-window

# Shrunk as far as it goes, the headers stay whole.
xdotool windowsize "$window" 200 150
sleep 1
read -r _ _ width height < <(e2e_window_geometry "$window")
((width >= 640 && height >= 400)) || e2e_fail "the main window shrank to ${width}x$height"
e2e_screenshot main-window-smallest
xdotool windowsize "$window" 850 600
sleep 0.5

# Preview Rules, the Sorting menu's first entry.
e2e_keys "$window" alt+s
sleep 0.5
xdotool key Return
check_window '^OVRIN:PD - Preview Rules$' preview Escape

# File Movement Report, the File menu's sixth entry.
e2e_keys "$window" alt+f
sleep 0.5
xdotool key Down Down Down Down Down Return
check_window '^Ultimate File Movement Report$' report Escape

# Edit File Types, the toolbar's ninth command, shown once the window is widened to the screen;
# its search narrows the list.
xdotool windowsize --sync "$window" 1020 600
sleep 0.5
xdotool mousemove --window "$window" "${E2E_FILE_TYPES_X:-880}" 40 click 1
types_window=$(e2e_wait_window '^OVRIN:PD - Edit File Types$')
sleep 1
on_screen "$types_window" file-types
centred "$types_window" file-types
e2e_screenshot file-types
e2e_type "mp"
sleep 0.5
e2e_screenshot file-types-search
e2e_keys "$types_window" Escape
e2e_wait_window_gone '^OVRIN:PD - Edit File Types$'
xdotool windowsize --sync "$window" 850 600

e2e_tray_menu "Add Rule"
check_window '^OVRIN:PD - Add/Edit Rule$' rule-editor Escape
e2e_keys "$window" alt+h
sleep 0.5
xdotool key Return
check_window '^OVRIN:PD - About Us$' about Escape
e2e_tray_menu "Create Defaults"
check_window '^OVRIN:PD - Folder Setup Guide$' setup-guide alt+F4
e2e_quit
e2e_pass
