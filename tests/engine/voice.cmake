# Tests of the voice component: orvane_test(engine_voice_tests SOURCES ... LIBS fenwip_voice)
orvane_test(engine_voice_tests
  SOURCES
  voice/HalfbandDecimatorTest.cpp
  voice/LabialSourceTest.cpp
  voice/TractFiltersTest.cpp
  voice/NoiseAndSmootherTest.cpp
  LIBS fenwip_voice)

# The voice model's own test binary (engine_voice_model_tests).
if(NOT TARGET engine_voice_model_tests AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/voice_model.cmake)
  include(voice_model.cmake)
endif()
