# Fails when the shared object LIB exports any symbol of the core (namespaces vantu or BT), or
# does not export its entry point ENTRY.
execute_process(COMMAND nm -D -C --defined-only "${LIB}" OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
if(NOT symbols MATCHES "${ENTRY}")
  message(FATAL_ERROR "the entry point ${ENTRY} is not exported:\n${symbols}")
endif()
string(REGEX MATCHALL "[^\n]*(vantu::|BT::)[^\n]*" leaked "${symbols}")
if(leaked)
  list(JOIN leaked "\n" text)
  message(FATAL_ERROR "core symbols exported:\n${text}")
endif()
