# Sources of the voice component: fenwip_component(voice file.cpp ...)
