# Tests of the whistle component: orvane_test(engine_whistle_tests SOURCES ... LIBS fenwip_whistle)
include(whistle_ar.cmake)
