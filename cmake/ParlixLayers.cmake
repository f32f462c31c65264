# Every folder of the library is one OBJECT library with the explicit list
# of its sources and headers. BELOW names the layer right under it (which
# brings the ones further down); the objects of all layers are combined into
# the shared library ParlixCore.
#
#   parlix_layer(parlix_store BELOW parlix_common SOURCES DBAccess.cpp DBAccess.h ...)
function(parlix_layer name)
  cmake_parse_arguments(LAYER "" "" "BELOW;SOURCES" ${ARGN})
  add_library(${name} OBJECT ${LAYER_SOURCES})
  target_link_libraries(${name} PUBLIC parlix_base ${LAYER_BELOW})
  set_property(GLOBAL APPEND PROPERTY PARLIX_LAYER_TARGETS ${name})
endfunction()
