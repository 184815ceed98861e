# The graph of the layers, shared by tests/layers/CMakeLists.txt and the
# scripts it runs. The declarations come as the variables `layers`,
# `uses_<layer>` and `exposes_<layer>` (declared_layers.cmake in the build
# folder, written from src/CMakeLists.txt's datalogger_layer lines).

# What a compile that links `layer` sees: the layer, then through each
# layer it sees, whatever that one exposes.
function(layer_exposed_closure layer out)
  set(seen ${layer})
  set(queue ${exposes_${layer}})
  while(queue)
    list(POP_FRONT queue next)
    if(NOT next IN_LIST seen)
      list(APPEND seen ${next})
      list(APPEND queue ${exposes_${next}})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The layers whose headers a compile of `layer` reaches.
function(layer_sees layer out)
  set(seen ${layer})
  foreach(used IN LISTS uses_${layer})
    layer_exposed_closure(${used} closure)
    list(APPEND seen ${closure})
  endforeach()
  list(REMOVE_DUPLICATES seen)
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The length of the longest chain of uses below `layer`, or -1 when the
# uses run in a circle through `path` (the layers above on the chain).
function(layer_height layer path out)
  if(layer IN_LIST path)
    set(${out} -1 PARENT_SCOPE)
    return()
  endif()
  set(height 0)
  foreach(used IN LISTS uses_${layer})
    layer_height(${used} "${path};${layer}" below)
    if(below EQUAL -1)
      set(${out} -1 PARENT_SCOPE)
      return()
    endif()
    math(EXPR below "${below} + 1")
    if(below GREATER height)
      set(height ${below})
    endif()
  endforeach()
  set(${out} ${height} PARENT_SCOPE)
endfunction()
