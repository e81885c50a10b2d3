# Tests of the voice component's building blocks and their chain.
orvane_test(engine_voice_tests
  SOURCES
  voice/HalfbandDecimatorTest.cpp
  voice/LabialSourceTest.cpp
  voice/TractFiltersTest.cpp
  voice/NoiseAndSmootherTest.cpp
  voice/GoldenChainTest.cpp
  LIBS fenwip_voice)

# Voices side by side in vector lanes, each equal to its scalar voice.
orvane_test(engine_voice_lanes_tests
  SOURCES
  voice_lanes/VoiceQuadEquivalenceTest.cpp
  voice_lanes/VoiceQuadLaneEventsTest.cpp
  voice_lanes/LaneUnitsTest.cpp
  voice_lanes/VoiceQuadAllocationTest.cpp
  voice_lanes/HeapCalls.cpp
  LIBS fenwip_voice)
target_compile_options(engine_voice_lanes_tests PRIVATE -Wno-psabi)

# The same lanes from the portable copy alone: the voice's sources built
# once more without the AVX2 copies, so the SSE2 code is held to the
# scalar voice too (this machine would otherwise only ever run AVX2).
get_target_property(fenwip_voice_sources fenwip_voice SOURCES)
list(TRANSFORM fenwip_voice_sources PREPEND ${PROJECT_SOURCE_DIR}/source/engine/)
orvane_test(engine_voice_lanes_portable_tests
  SOURCES
  voice_lanes/VoiceQuadEquivalenceTest.cpp
  voice_lanes/VoiceQuadLaneEventsTest.cpp
  voice_lanes/LaneUnitsTest.cpp
  ${fenwip_voice_sources}
  LIBS fenwip_bank)
target_include_directories(engine_voice_lanes_portable_tests PRIVATE ${PROJECT_SOURCE_DIR}/source/engine)
target_compile_definitions(engine_voice_lanes_portable_tests PRIVATE FENWIP_NO_WIDE_VECTORS)
target_compile_options(engine_voice_lanes_portable_tests PRIVATE -fno-math-errno -ffp-contract=off -Wno-psabi)
