# The whistle engine: play records, the playing mode, the syllable players and
# engine, plus the anatomy model and the room from their own fragment.
include(whistle_anatomy_room.cmake)
fenwip_component(whistle
  control/PhraseOrder.cpp
  control/NaturalVariation.cpp
  control/ModeAB.cpp
  control/ModeABSinging.cpp
  control/ContourResampler.cpp
  control/SyllablePlayer.cpp
  control/SyllablePlayerShaped.cpp
  control/SyllableEngine.cpp
  control/MidiDecode.cpp
  dsp/WhistleOutputStage.cpp
  ${FENWIP_WHISTLE_AR_SOURCES})
target_link_libraries(fenwip_whistle PUBLIC fenwip_bank fenwip_core)
