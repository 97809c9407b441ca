# --help and --version of every program: status 0, the usage on standard
# output, every option named, no screen started (stdin is no terminal here,
# which would end a screen program with 2). This file serves twice:
# included, it adds the tests; run with -P, it is a test.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(platform_options --keys= --screen= --screen-attrs --no-mouse --drive= --child-keys=)
  foreach(prog fenlak vornex praxol glimdar invert)
    set(options --help -h --version)
    if(NOT prog STREQUAL "invert")
      list(APPEND options ${platform_options})
    endif()
    if(prog STREQUAL "glimdar")
      list(APPEND options /M --save --root= --swap=)
    endif()
    if(prog STREQUAL "fenlak")
      list(APPEND options --job= --correction= --gamma= --type= --gaps= --variances=
           --significance= --save= --strategy= --replications= --scale= --seed= --start=
           --save-matrix --keep-reports --threads= --quiet)
    endif()
    if(prog STREQUAL "praxol")
      list(APPEND options --svg --html --newick --width= --level= --root= --force)
    endif()
    string(REPLACE ";" "|" options "${options}")
    add_test(NAME e2e_help_${prog}
             COMMAND ${CMAKE_COMMAND} -DPROG=$<TARGET_FILE:${prog}> -DNAME=${prog}
                     "-DOPTIONS=${options}" -P ${CMAKE_CURRENT_LIST_FILE})
  endforeach()
  return()
endif()

string(REPLACE "|" ";" OPTIONS "${OPTIONS}")
set(failures "")
foreach(flag --help -h)
  execute_process(COMMAND ${PROG} ${flag} INPUT_FILE /dev/null RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)
  if(NOT status STREQUAL "0")
    string(APPEND failures "${flag}: exit status ${status}: ${err}\n")
  endif()
  if(NOT out MATCHES "^Usage: ${NAME}")
    string(APPEND failures "${flag}: no usage line first\n")
  endif()
  foreach(word "Exit status" ${OPTIONS})
    string(FIND "${out}" "${word}" at)
    if(at LESS 0)
      string(APPEND failures "${flag}: does not name ${word}\n")
    endif()
  endforeach()
endforeach()
# Wherever it stands, even among platform options.
execute_process(COMMAND ${PROG} --no-mouse --version INPUT_FILE /dev/null RESULT_VARIABLE status
                OUTPUT_VARIABLE out TIMEOUT 20)
if(NOT status STREQUAL "0" OR NOT out MATCHES "^${NAME} \\(VORNEX\\) [0-9]")
  string(APPEND failures "--version: status ${status}, said: ${out}\n")
endif()
if(failures)
  message(FATAL_ERROR "${NAME}:\n${failures}")
endif()
