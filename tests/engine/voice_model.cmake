# Tests of the voice model, physiology mode and its control units.
orvane_test(engine_voice_model_tests
  SOURCES
  voice_model/PhysiologyCalibrationTest.cpp
  voice_model/AnatomicalMidiStateTest.cpp
  voice_model/BirdVoiceTest.cpp
  voice_model/BirdVoiceGoldenTest.cpp
  LIBS fenwip_voice)
