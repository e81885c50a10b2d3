# Tests of perform mode's control side: slot allocation and fades, the CPU
# guard and the control chain.
orvane_test(engine_perform_voices_tests
  SOURCES
  perform_voices/SlotPoolTest.cpp
  perform_voices/SlotPoolPedalTest.cpp
  perform_voices/CpuGuardTest.cpp
  perform_voices/ControlChainTest.cpp
  LIBS fenwip_perform_voices)
