fenwip_component(core
  ParamTable.cpp)
