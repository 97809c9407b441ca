# Headless runs of glimdar on hand-written reports. Included by
# tests/e2e/CMakeLists.txt to define the tests; run with -P to do one.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.25)
  # One run: a fresh folder holding the report, the key script, glimdar.
  include("${CONFIG}")
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}")
  file(COPY "${REPORT}" DESTINATION "${WORK}")
  file(WRITE "${WORK}/keys.txt" "${KEYS}")
  # A GLIMDAR.OUT that cannot take the drawing: a full disk, or no file at all.
  if(OUT_AS STREQUAL "full")
    file(CREATE_LINK /dev/full "${WORK}/GLIMDAR.OUT" SYMBOLIC)
  elseif(OUT_AS STREQUAL "folder")
    file(MAKE_DIRECTORY "${WORK}/GLIMDAR.OUT")
  endif()
  execute_process(
    COMMAND "${GLIMDAR}" --keys=keys.txt --screen=screen.txt
    WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  file(READ "${WORK}/screen.txt" screen)
  if(NOT rc STREQUAL "${STATUS}")
    message(FATAL_ERROR "exit status ${rc}, wanted ${STATUS}\n${err}\n${screen}")
  endif()
  foreach(want IN LISTS EXPECT)
    string(FIND "${screen}" "${want}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "screen lacks \"${want}\"\n${screen}")
    endif()
  endforeach()
  # Snapshots by label, to compare two ways of reaching one view.
  function(snapshot label out)
    string(REGEX MATCH "=== snap [0-9]+ ${label}\n[^=]*" block "${screen}")
    if(block STREQUAL "")
      message(FATAL_ERROR "no snapshot ${label}\n${screen}")
    endif()
    string(REGEX REPLACE "^=== snap [0-9]+ ${label}\n" "" block "${block}")
    set(${out} "${block}" PARENT_SCOPE)
  endfunction()
  foreach(pair IN LISTS SAME DIFFER)
    string(REPLACE "=" ";" labels "${pair}")
    list(GET labels 0 a)
    list(GET labels 1 b)
    snapshot(${a} sa)
    snapshot(${b} sb)
    if(pair IN_LIST SAME AND NOT sa STREQUAL sb)
      message(FATAL_ERROR "snapshots ${a} and ${b} differ:\n${sa}\n${sb}")
    elseif(pair IN_LIST DIFFER AND sa STREQUAL sb)
      message(FATAL_ERROR "snapshots ${a} and ${b} are the same:\n${sa}")
    endif()
  endforeach()
  if(NO_SAVE AND EXISTS "${WORK}/GLIMDAR.OUT")
    message(FATAL_ERROR "GLIMDAR.OUT was written")
  endif()
  if(SAVED)
    include("${CMAKE_CURRENT_LIST_DIR}/../support/golden.cmake")
    vx_first_difference("${WORK}/GLIMDAR.OUT" "${SAVED}" differ)
    if(differ)
      message(FATAL_ERROR "${differ}")
    endif()
  endif()
  return()
endif()

set(_glimdar_fixtures "${CMAKE_SOURCE_DIR}/tests/fixtures/display")
string(REPEAT " " 80 _blank_row)

function(glimdar_e2e name)
  cmake_parse_arguments(G "NO_SAVE" "REPORT;STATUS;SAVED;OUT_AS" "KEYS;EXPECT;SAME;DIFFER" ${ARGN})
  # Keys and expected texts go through a file: they hold blanks, '#' and
  # line ends that a command line would mangle.
  list(JOIN G_KEYS "\n" keys)
  set(cfg "${CMAKE_CURRENT_BINARY_DIR}/glimdar_e2e_${name}.cmake")
  set(text "set(KEYS [==[${keys}\n]==])\nset(EXPECT)\nset(SAME ${G_SAME})\nset(DIFFER ${G_DIFFER})\n")
  foreach(want IN LISTS G_EXPECT)
    string(APPEND text "list(APPEND EXPECT [==[${want}]==])\n")
  endforeach()
  file(WRITE "${cfg}" "${text}")
  add_test(NAME glimdar_e2e_${name}
           COMMAND "${CMAKE_COMMAND}" "-DGLIMDAR=$<TARGET_FILE:glimdar>"
                   "-DWORK=${CMAKE_CURRENT_BINARY_DIR}/glimdar_e2e_${name}"
                   "-DREPORT=${_glimdar_fixtures}/${G_REPORT}" "-DCONFIG=${cfg}"
                   "-DSTATUS=${G_STATUS}" "-DSAVED=${G_SAVED}" "-DNO_SAVE=${G_NO_SAVE}"
                   "-DOUT_AS=${G_OUT_AS}"
                   -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
  set_tests_properties(glimdar_e2e_${name} PROPERTIES TIMEOUT 60)
endfunction()

# Pick the report, draw it, save it, re-root it on the branch of OTU 1
# (the marker starts on the root's first child; Up reaches OTU 1), save the
# re-rooted drawing and leave through the menu. four_otus_saved.out holds
# both drawings worked out by hand from the layout rules: the first 50 x 8
# (names from column 40), the second 66 x 8 after the page is sized again.
glimdar_e2e(draw_save_reroot
  REPORT four_otus.tre
  STATUS 0
  SAVED "${_glimdar_fixtures}/four_otus_saved.out"
  KEYS "Enter   # the report, first in the list"
       "snap drawn"
       "A"
       "R Up Enter"
       "snap rerooted"
       "Esc A"
       "Esc snap menu"
       "e"
  EXPECT "3.5000±0.7000"
         "                      ┌<0.0123±0.0045>─ Human"
         " move Root        "
         " Exit program     ")

# A report whose OTU lines run 1, 3, 2 stops the program with its message.
glimdar_e2e(bad_otu_numbers
  REPORT bad_otu_order.tre
  STATUS 1
  KEYS "Enter"
  EXPECT "Data format of the input file is wrong!"
         "Wrong ID number for OTU was found"
         "*** System halted ***")

# Swap the root's subtrees, leave the menu with Esc twice, then reload the
# report by typing t in the menu: a new tree is drawn in standard order.
glimdar_e2e(swap_menu_reload
  REPORT four_otus.tre
  STATUS 0
  KEYS "Enter"
       "S Enter snap swapped"
       "Esc Esc Esc snap menu_closed"
       "Esc t Enter snap reloaded"
       "Esc e"
  EXPECT "swapped\n${_blank_row}\n                      ┌<250.00±30.00─>─ Gorilla"
         "menu_closed\n${_blank_row}\n                      ┌<250.00±30.00─>─ Gorilla"
         "reloaded\n${_blank_row}\n                      ┌<0.0123±0.0045>─ Human")

# A key typed ahead while the tree is being drawn is dropped, not run.
glimdar_e2e(typeahead_dropped
  REPORT four_otus.tre
  STATUS 0
  NO_SAVE
  KEYS "Enter !A snap drawn"
       "Esc e"
  EXPECT "drawn\n${_blank_row}\n                      ┌<0.0123±0.0045>─ Human")

# A ladder of 25 OTUs (383 x 50 page, OTU i on row 2i - 1, names from
# column 376; the top left of the page is empty). End shows columns 303..
# and rows 25.., so the top screen row is OTU 13's line. From there Shift
# moves 40 columns or 15 rows at once, as many single steps do; PgUp always
# moves 15 rows.
string(REPEAT "Left " 40 _left40)
string(REPEAT "Up " 15 _up15)
glimdar_e2e(scroll_steps
  REPORT ladder25.tre
  STATUS 0
  KEYS "Enter End snap end"
       "Shift+Left snap shift_left"
       "End ${_left40} snap left40"
       "End Shift+Up snap shift_up"
       "End ${_up15} snap up15"
       "End PgUp snap pgup"
       "Home snap home"
       "Esc e"
  EXPECT "end\n──────────────────────────────────────────────────────────────────────── Taxon13\n"
  SAME "shift_left=left40" "shift_up=up15" "pgup=up15"
  DIFFER "end=shift_left" "end=shift_up" "end=home")

# A candidate report as fenlak writes it (5 OTUs, two negative lengths, the
# test's status lines after the branches). The saved drawing was worked out
# by hand: 65 x 10, the 3-OTU subtree above; a length of seven characters
# keeps the sign on the line's midpoint and gives up the "<" that would fall
# on the joint.
glimdar_e2e(fenlak_candidate
  REPORT fenlak_candidate.tre
  STATUS 0
  SAVED "${_glimdar_fixtures}/fenlak_candidate_saved.out"
  KEYS "Enter snap drawn"
       "A"
       "Esc e"
  EXPECT "                      ┌-0.0413±0.0255>┤"
         "                                      └-0.0028±0.0030>─ Pan"
         "\n0.1027±0.0493 ")

# A save that fails (GLIMDAR.OUT on a full disk, or a folder of that name)
# is told with the file and the reason until a key; the drawing is back as
# it was and the program goes on to a normal end.
foreach(out_as full folder)
  if(out_as STREQUAL "full")
    set(_reason "No space left on device")
  else()
    set(_reason "Is a directory")
  endif()
  glimdar_e2e(save_fails_${out_as}
    REPORT four_otus.tre
    STATUS 0
    OUT_AS ${out_as}
    KEYS "Enter snap drawn"
         "A snap told"
         "x snap back"
         "Esc e"
    EXPECT "The drawing was not saved."
           "Cannot write GLIMDAR.OUT: ${_reason}"
    SAME "drawn=back")
endforeach()
