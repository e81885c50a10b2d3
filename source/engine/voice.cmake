# Sources of the voice component: fenwip_component(voice file.cpp ...)
# One source per line; add lines, keep the list flat.
fenwip_component(voice
  dsp/HalfbandDecimator.cpp
  dsp/HalfbandDecimatorCascade.cpp
  dsp/Trachea.cpp
  model/AspirationNoise.cpp
  model/BilateralSource.cpp
  model/LabialOscillator.cpp
  model/UpperVocalTract.cpp
)
target_link_libraries(fenwip_voice PUBLIC fenwip_bank)

# Voice model and physiology mode (voice-b's block; keep it last).
target_sources(fenwip_voice PRIVATE
  model/BirdVoice.cpp
  control/PhysiologyCalibration.cpp
  control/AnatomicalMidiState.cpp)
