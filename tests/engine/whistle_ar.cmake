# Tests of the anatomy model and the room (their own binary beside the
# whistle component's).
orvane_test(engine_whistle_ar_tests
  SOURCES
    whistle/anatomy/BirdTest.cpp
  LIBS fenwip_whistle)
