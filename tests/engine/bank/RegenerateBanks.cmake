# Regenerates the syllable banks into the build tree and compares them byte
# for byte with the committed ones.
# -DBANKGEN=<tool> -DOUT_DIR=<dir> -DREF_DIR=<resources/banks>
file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}")
execute_process(COMMAND "${BANKGEN}" --out "${OUT_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "bankgen failed: ${result}")
endif()
foreach(name hf_22938_bank.json hf_22937_bank.json manifest.json)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT_DIR}/${name}" "${REF_DIR}/${name}"
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${name} differs from what bankgen writes; regenerate with\n"
                        "  bankgen --out ${REF_DIR}\n(fresh output in ${OUT_DIR})")
  endif()
endforeach()
