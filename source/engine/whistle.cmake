# Sources of the whistle component: fenwip_component(whistle file.cpp ...)
