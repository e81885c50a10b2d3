# The plate editor: its sources go into the plug-in's shared code (Orvane);
# its typefaces into a binary-data target of their own, so BinaryData keeps
# only the plug-in's documents.
set(ORVANE_EDITOR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AnatomyParameters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BirdGeometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngravedKeyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Figure1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Figure1AirWay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Figure1Body.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Figure1Text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Figure2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Figure2Geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HandleDrag.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Ink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OutlineMemo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Morph.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PagePaint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlateAnimation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Paper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlateBackground.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlateButtons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlateCurves.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlateHandles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlatePage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlatePointer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlateTick.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PluginEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreparedBirds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RestingFrames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RestingLooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessorPlateHost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Snapshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Typography.cpp)

set(ORVANE_FONT_DIR ${CMAKE_CURRENT_LIST_DIR}/../../resources/fonts)
juce_add_binary_data(OrvaneFonts
  HEADER_NAME OrvaneFonts.h
  NAMESPACE OrvaneFonts
  SOURCES
    ${ORVANE_FONT_DIR}/OldStandard-Regular.ttf
    ${ORVANE_FONT_DIR}/LinLibertine_R.otf
    ${ORVANE_FONT_DIR}/LinLibertine_RI.otf
    ${ORVANE_FONT_DIR}/LinLibertine_RZ.otf
    ${ORVANE_FONT_DIR}/LinLibertine_DR.otf)
set(ORVANE_EDITOR_LIBS OrvaneFonts)

# Writes a PNG of the plate, at rest or singing: orvane_snapshot <out.png> [--singing] [--scale S]
add_executable(orvane_snapshot ${CMAKE_CURRENT_LIST_DIR}/SnapshotMain.cpp)
target_link_libraries(orvane_snapshot PRIVATE Orvane)
set_target_properties(orvane_snapshot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
