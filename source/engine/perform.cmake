# Perform mode's engine pieces: the curve archetypes with their movement table,
# the gesture engine, and the inverse pitch map with its generated atlas.
fenwip_component(perform
  control/Archetypes.cpp
  control/ArchetypeCurves.cpp
  control/MovementTable.cpp
  control/ArchetypeWeights.cpp
  control/ScaleTables.cpp
  control/CurveSampler.cpp
  control/GestureEngine.cpp
  control/GestureCompose.cpp
  control/InverseMap.cpp
  generated/Atlas.cpp)
target_link_libraries(fenwip_perform PUBLIC fenwip_bank)
