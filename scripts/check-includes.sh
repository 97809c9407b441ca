#!/usr/bin/env bash
# Checks that every folder includes only the layers below it, and that only
# platform/ includes the headers of the operating system's terminal, folder,
# process and signal services. Prints each offending line; exits 1 if any.
set -euo pipefail
cd "$(dirname "$0")/.."

# Folder: the folders (or single headers) its sources may include, besides
# the standard library. The longest matching folder decides.
allowed_for() {
  local an="newick analysis/driver analysis/input"
  case "$1" in
  platform) echo "platform" ;;
  newick) echo "newick" ;;
  uikit) echo "platform uikit" ;;
  display/toolkit) echo "platform display/toolkit display/key_input.h display/text_page.h" ;;
  display) echo "platform display" ;;
  launcher) echo "platform uikit launcher" ;;
  praxol) echo "platform uikit newick praxol analysis/input/correction_names.h" ;;
  tools/invert) echo "platform tools/invert" ;;
  analysis/input) echo "platform uikit $an" ;;
  # The reports print standard errors: the one include of a later layer.
  analysis/trees)
    echo "platform uikit $an analysis/trees analysis/variance/branch_sd.h" \
      "analysis/variance/covariance.h"
    ;;
  analysis/variance) echo "platform uikit $an analysis/trees analysis/variance" ;;
  analysis/search) echo "platform uikit $an analysis/trees analysis/variance analysis/search" ;;
  analysis/driver) echo "platform uikit newick analysis" ;;
  *) return 1 ;;
  esac
}

folder_of() {
  local f=$1
  for d in display/toolkit tools/invert analysis/input analysis/trees analysis/variance \
    analysis/search analysis/driver platform newick uikit display launcher praxol; do
    case "$f" in "$d"/*)
      echo "$d"
      return
      ;;
    esac
  done
}

system_only_in_platform='^#include <(n?curses|ncursesw/|term\.h|dirent\.h|termios\.h|spawn\.h|signal\.h|csignal|sys/wait\.h)'

bad=0
while IFS= read -r file; do
  folder=$(folder_of "$file")
  [ -n "$folder" ] || continue
  allowed=$(allowed_for "$folder")
  while IFS= read -r line; do
    inc=${line#*\"}
    inc=${inc%%\"*}
    [[ $inc == */* ]] || continue
    ok=0
    for a in $allowed; do
      if [ "$inc" = "$a" ] || [[ $inc == "$a"/* ]]; then
        ok=1
        break
      fi
    done
    if [ $ok -eq 0 ]; then
      echo "$file: $folder may not include \"$inc\""
      bad=1
    fi
  done < <(grep -E '^#include "' "$file" || true)
  if [ "$folder" != platform ]; then
    while IFS= read -r line; do
      echo "$file: only platform/ may include ${line#\#include }"
      bad=1
    done < <(grep -E "$system_only_in_platform" "$file" || true)
  fi
done < <(git ls-files '*.cpp' '*.h')

[ $bad -eq 0 ] && echo "includes: every folder includes only downward"
exit $bad
