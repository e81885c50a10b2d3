# Tests of the whistle component: playing mode, syllable engine, and the
# anatomy/room binary from its own fragment.
include(whistle_ar.cmake OPTIONAL)
orvane_test(engine_whistle_tests
  SOURCES
    whistle/control/PitchAndVariationTest.cpp
    whistle/control/ModeABTest.cpp
    whistle/control/SyllableEngineTest.cpp
  LIBS fenwip_whistle)
