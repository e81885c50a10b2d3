# Regenerates the atlas tables into the build tree and compares them by value
# (within 1e-6, NaN in the same places) with the committed ones: the
# oscillator is measured through libm, so bytes may differ across platforms.
# -DATLASGEN=<tool> -DOUT=<fresh .cpp> -DREF=<committed .cpp>
get_filename_component(out_dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")
execute_process(COMMAND "${ATLASGEN}" --out "${OUT}" --threads 2 RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "atlasgen failed: ${result}")
endif()
execute_process(COMMAND "${ATLASGEN}" --compare "${OUT}" "${REF}" --tolerance 1e-6 RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "the committed atlas differs from what atlasgen writes (fresh output in ${OUT})")
endif()
