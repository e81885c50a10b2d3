# Sources of the whistle component: fenwip_component(whistle file.cpp ...)
include(whistle_anatomy_room.cmake)
fenwip_component(whistle ${FENWIP_WHISTLE_AR_SOURCES})
