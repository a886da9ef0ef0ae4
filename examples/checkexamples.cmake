# Runs copyfile and printevents on a file and checks them against each other:
# an unchanged copy prints the same events at the same times, and a copy
# with a channel moved and one dropped prints the input's events with those
# changes and nothing else (the dropped events' time is kept by the next).
#
#   cmake -DCOPYFILE=... -DPRINTEVENTS=... -DINPUT=in.mid -DWORKDIR=dir -P checkexamples.cmake
foreach(var COPYFILE PRINTEVENTS INPUT WORKDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "checkexamples: ${var} is not set")
  endif()
endforeach()
file(MAKE_DIRECTORY ${WORKDIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "checkexamples: '${ARGN}' failed (${rc}): ${err}")
  endif()
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "checkexamples: '${ARGN}' reported: ${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(expectequal what expected actual)
  if(NOT expected STREQUAL actual)
    file(WRITE ${WORKDIR}/${what}.expected "${expected}")
    file(WRITE ${WORKDIR}/${what}.actual "${actual}")
    message(FATAL_ERROR "checkexamples: ${what} differs, see ${WORKDIR}/${what}.*")
  endif()
endfunction()

run(${PRINTEVENTS} ${INPUT})
set(events "${out}")
if(NOT events MATCHES " noteon ch 2 " OR NOT events MATCHES " noteon ch 10 ")
  message(FATAL_ERROR "checkexamples: ${INPUT} should play on channels 2 and 10:\n${events}")
endif()

run(${COPYFILE} ${INPUT} ${WORKDIR}/copy.mid)
run(${PRINTEVENTS} ${WORKDIR}/copy.mid)
expectequal(copy "${events}" "${out}")

run(${COPYFILE} ${INPUT} ${WORKDIR}/mapped.mid 2=3 10=drop)
run(${PRINTEVENTS} ${WORKDIR}/mapped.mid)
string(REGEX REPLACE "[^\n]* ch 10 [^\n]*\n" "" expected "${events}")
string(REPLACE " ch 2 " " ch 3 " expected "${expected}")
expectequal(mapped "${expected}" "${out}")
