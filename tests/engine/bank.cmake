# Tests of the bank component: orvane_test(engine_bank_tests SOURCES ... LIBS fenwip_bank)
