# Sources of the voice component: fenwip_component(voice file.cpp ...)
# One source per line; add lines, keep the list flat.
fenwip_component(voice
  dsp/HalfbandDecimator.cpp
  dsp/HalfbandDecimatorCascade.cpp
)
