# Makes a manual page with help2man (cmake -P): from the program's --help and --version, the
# hand-written sections of INCLUDE and, for each command of the comma-separated COMMANDS, a
# section with that command's own --help.
#
#   cmake -DHELP2MAN=... -DPROGRAM=... -DINCLUDE=... [-DCOMMANDS=a,b] -DOUTPUT=... -P ManPage.cmake

file(READ "${INCLUDE}" sections)
if(COMMANDS)
  string(REPLACE "," ";" commands "${COMMANDS}")
  string(APPEND sections "\n[COMMANDS]\n")
  foreach(command IN LISTS commands)
    execute_process(COMMAND "${PROGRAM}" ${command} --help
      OUTPUT_VARIABLE help RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${PROGRAM} ${command} --help failed: ${status}")
    endif()
    # The exit status line closes every command's help; the page says it once.
    string(REGEX REPLACE "\n+Exit status:[^\n]*" "" help "${help}")
    string(STRIP "${help}" help)
    # Shown as it is printed: backslashes written as \e, minus signs as \-, and each line led
    # by \& so that none is read as a request.
    string(REPLACE "\\" "\\e" help "${help}")
    string(REPLACE "-" "\\-" help "${help}")
    string(REPLACE "\n" "\n\\&" help "${help}")
    string(APPEND sections ".SS ${command}\n.nf\n\\&${help}\n.fi\n")
  endforeach()
endif()

set(include_file "${OUTPUT}.h2m")
file(WRITE "${include_file}" "${sections}")
execute_process(
  COMMAND "${HELP2MAN}" --no-info --include "${include_file}" --output "${OUTPUT}" "${PROGRAM}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${PROGRAM}: ${status}")
endif()
