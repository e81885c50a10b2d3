# Tests of the bank component: reader, bank and merge, random generator, and
# the committed bank documents.
orvane_test(engine_bank_tests
  SOURCES
    bank/BankFixture.cpp
    bank/control/SyllableBankTest.cpp
    bank/dsp/RngTest.cpp
    bank/io/CommittedBanksTest.cpp
    bank/io/SyllableBankReaderErrorsTest.cpp
    bank/io/SyllableBankReaderFuzzTest.cpp
    bank/io/SyllableBankReaderTest.cpp
  LIBS fenwip_bank orvane_fuzz_support)
target_compile_definitions(engine_bank_tests PRIVATE
  ORVANE_BANKS_DIR="${PROJECT_SOURCE_DIR}/resources/banks")

# Same seed, same bytes: the committed banks are what the generator writes.
if(TARGET bankgen)
  add_test(NAME bank_documents_regenerate
    COMMAND ${CMAKE_COMMAND}
      -DBANKGEN=$<TARGET_FILE:bankgen>
      -DOUT_DIR=${CMAKE_CURRENT_BINARY_DIR}/regenerated_banks
      -DREF_DIR=${PROJECT_SOURCE_DIR}/resources/banks
      -P ${CMAKE_CURRENT_SOURCE_DIR}/bank/RegenerateBanks.cmake)
  set_tests_properties(bank_documents_regenerate PROPERTIES TIMEOUT 900 LABELS "${ORVANE_TEST_LABELS}")
  add_dependencies(orvane_sanitized_tests bankgen)
endif()

# The generator's own tests (engine-only tool, no JUCE).
if(TARGET bankgen_lib)
  orvane_test(bankgen_tests SOURCES bank/tools/BankgenTest.cpp LIBS bankgen_lib)
  target_compile_definitions(bankgen_tests PRIVATE
    ORVANE_BANKS_DIR="${PROJECT_SOURCE_DIR}/resources/banks")
endif()
