# Prints the host's entry of each terminal type in termcap notation and has
# the builder make the capability file of them.
#   -DINFOCMP=<program or empty> -DBUILDER=<builder> -DTYPES=a,b,c
#   -DWORK=<scratch folder> -DOUT=<capability file>
file(MAKE_DIRECTORY "${WORK}")
string(REPLACE "," ";" types "${TYPES}")
set(pairs)
foreach(type IN LISTS types)
  if(NOT INFOCMP)
    message(WARNING "infocmp not found: the capability file has no entry for ${type}")
    continue()
  endif()
  set(printed "${WORK}/${type}.cap")
  execute_process(COMMAND "${INFOCMP}" -C "${type}"
    OUTPUT_FILE "${printed}" ERROR_VARIABLE complaint RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(WARNING "no terminal description of ${type} on this host: ${complaint}")
    continue()
  endif()
  list(APPEND pairs "${type}" "${printed}")
endforeach()
execute_process(COMMAND "${BUILDER}" "${OUT}.new" ${pairs} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the capability file could not be built")
endif()
file(RENAME "${OUT}.new" "${OUT}")
