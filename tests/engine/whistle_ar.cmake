# Tests of the anatomy model and the room (their own binary beside the
# whistle component's). RoomAllocationTest replaces the global allocation
# functions of this binary (the shared counting allocator) to count heap use
# on the audio path.
orvane_test(engine_whistle_ar_tests
  SOURCES
    whistle/anatomy/BirdTest.cpp
    whistle/room/FftTest.cpp
    whistle/room/RoomTest.cpp
    whistle/room/RoomLevelTest.cpp
    whistle/room/RoomAllocationTest.cpp
    whistle/alloc/CountingAllocator.cpp
  LIBS fenwip_whistle fenwip_bank)
