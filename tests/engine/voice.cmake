# Tests of the voice component's building blocks and their chain.
orvane_test(engine_voice_tests
  SOURCES
  voice/HalfbandDecimatorTest.cpp
  voice/LabialSourceTest.cpp
  voice/TractFiltersTest.cpp
  voice/NoiseAndSmootherTest.cpp
  voice/GoldenChainTest.cpp
  LIBS fenwip_voice)

