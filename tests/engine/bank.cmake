# Tests of the bank component: reader, bank and merge, random generator, and
# the committed bank documents.
orvane_test(engine_bank_tests
  SOURCES
    bank/BankFixture.cpp
    bank/control/SyllableBankTest.cpp
    bank/dsp/RngTest.cpp
    bank/io/SyllableBankReaderErrorsTest.cpp
    bank/io/SyllableBankReaderFuzzTest.cpp
    bank/io/SyllableBankReaderTest.cpp
  LIBS fenwip_bank)
