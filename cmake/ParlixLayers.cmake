# Every folder of the library is one OBJECT library with the explicit list
# of its sources and headers. BELOW names the layer right under it (which
# brings the ones further down); the objects of all layers are combined into
# the shared library ParlixCore.
#
#   parlix_layer(parlix_store BELOW parlix_common SOURCES DBAccess.cpp DBAccess.h ...)
#
# ELSEWHERE names files of the folder that other targets build.
#
# A source or header of the folder that neither list names stops the
# configuration: every file of the library is listed where it is built.
function(parlix_layer name)
  cmake_parse_arguments(LAYER "" "" "BELOW;SOURCES;ELSEWHERE" ${ARGN})
  file(GLOB present CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(unlisted)
  foreach(file IN LISTS present)
    if(NOT file IN_LIST LAYER_SOURCES AND NOT file IN_LIST LAYER_ELSEWHERE)
      list(APPEND unlisted ${file})
    endif()
  endforeach()
  if(unlisted)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt does not list: ${unlisted}")
  endif()
  add_library(${name} OBJECT ${LAYER_SOURCES})
  target_link_libraries(${name} PUBLIC parlix_base ${LAYER_BELOW})
  set_property(GLOBAL APPEND PROPERTY PARLIX_LAYER_TARGETS ${name})
endfunction()
