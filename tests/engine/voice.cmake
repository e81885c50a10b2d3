# Tests of the voice component: orvane_test(engine_voice_tests SOURCES ... LIBS fenwip_voice)
orvane_test(engine_voice_tests
  SOURCES
  voice/HalfbandDecimatorTest.cpp
  voice/LabialSourceTest.cpp
  voice/TractFiltersTest.cpp
  voice/NoiseAndSmootherTest.cpp
  voice/GoldenChainTest.cpp
  LIBS fenwip_voice)

