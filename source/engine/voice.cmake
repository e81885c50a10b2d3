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

# Voices side by side in vector lanes. No errno from the math library here,
# so a lane's square root is one instruction (the same correctly rounded
# value); no contraction into fused multiply-adds anywhere in the voice, so
# a lane and a scalar voice do the same IEEE operations whatever the target.
# The vector helpers are always inlined: GCC's note on passing 32-byte
# vectors without AVX does not apply to them.
target_sources(fenwip_voice PRIVATE
  dsp/GaussianLanes.cpp
  dsp/HalfbandCascadeLanes.cpp
  model/VoiceQuad.cpp
  model/VoiceQuadKernel.cpp
  model/UpperVocalTractLanes.cpp)
set_source_files_properties(
  dsp/GaussianLanes.cpp
  dsp/HalfbandCascadeLanes.cpp
  model/VoiceQuadKernel.cpp
  model/UpperVocalTractLanes.cpp
  PROPERTIES COMPILE_OPTIONS "-fno-math-errno;-Wno-psabi")
target_compile_options(fenwip_voice PRIVATE -ffp-contract=off)
