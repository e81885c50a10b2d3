# Anatomy model and room of the whistle component; whistle.cmake adds these
# to fenwip_whistle.
set(FENWIP_WHISTLE_AR_SOURCES
  model/anatomy/Params.cpp
  model/anatomy/Bird.cpp
  dsp/Fft.cpp
  dsp/RoomLayer.cpp
  dsp/Room.cpp)
