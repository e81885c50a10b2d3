# Tests of the bank component: reader, bank and merge, random generator, and
# the committed bank documents.
orvane_test(engine_bank_tests
  SOURCES
    bank/dsp/RngTest.cpp
  LIBS fenwip_bank)
