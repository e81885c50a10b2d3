# Sources of the bank component: fenwip_component(bank file.cpp ...)
