# Tests of the anatomy model and the room (their own binary beside the
# whistle component's). RoomAllocationTest counts heap use on the audio path
# through the shared heap watch.
orvane_test(engine_whistle_ar_tests
  SOURCES
    whistle/anatomy/BirdTest.cpp
    whistle/room/FftTest.cpp
    whistle/room/RoomTest.cpp
    whistle/room/RoomLevelTest.cpp
    whistle/room/RoomAllocationTest.cpp
  LIBS fenwip_whistle fenwip_bank orvane_heap_watch)
