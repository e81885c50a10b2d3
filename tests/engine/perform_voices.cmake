# Tests of perform mode's control side: slot allocation and fades, the CPU
# guard, the control chain and what a slot sings as a syllable dies away.
orvane_test(engine_perform_voices_tests
  SOURCES
  perform_voices/SlotPoolTest.cpp
  perform_voices/SlotPoolPedalTest.cpp
  perform_voices/CpuGuardTest.cpp
  perform_voices/ControlChainTest.cpp
  perform_voices/SongTailTest.cpp
  perform_voices/DyingSyllableTest.cpp
  LIBS fenwip_perform_voices)

# The control chains with their gesture engines on the audio path, through
# the shared heap and lock watches.
orvane_test(engine_perform_voices_alloc_tests
  SOURCES
  perform_voices/ChainAllocationTest.cpp
  LIBS fenwip_perform_voices orvane_heap_watch orvane_lock_watch)
