# The physical-model voice: halfband decimation, windpipe, labial source and
# noises, upper tract; one source per line.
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

# The voice model itself and the physiology-mode control units.
target_sources(fenwip_voice PRIVATE
  model/BirdVoice.cpp
  control/PhysiologyCalibration.cpp
  control/AnatomicalMidiState.cpp)
