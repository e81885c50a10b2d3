# Perform mode's voices: slot allocation and fades, the per-slot control
# chain with its side switch and song tail, and the inputs they read.
fenwip_component(perform_voices
  control/SlotPool.cpp
  control/SideSwitch.cpp
  control/SongTail.cpp
  control/ControlChain.cpp
  control/PerformInputs.cpp)
target_link_libraries(fenwip_perform_voices PUBLIC fenwip_perform fenwip_voice)
