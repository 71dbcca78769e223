# Qt's meta-object compiler only where a target has something for it.
# AUTOMOC is on for the whole tree, and for every target it is on for, CMake
# runs a scanning step and compiles one more file at each build, whether or
# not the target declares a QObject: three quarters of the targets here
# (most test suites, the codec, the file helpers) do not, and their steps
# cost ~50 processor-seconds of a sanitizer build.
#
# moc_where_needed(DIR): every target under DIR keeps AUTOMOC only if one of
# its sources, or the header beside a source that AUTOMOC would read with it,
# names a Q_OBJECT, Q_GADGET or Q_NAMESPACE or includes its own ".moc". A
# target that needs moc and lost it fails to link, so a miss cannot pass
# unseen.
include(${CMAKE_CURRENT_LIST_DIR}/Targets.cmake)

# needs_moc(TARGET OUT): whether AUTOMOC would find anything in TARGET.
function(needs_moc target out)
  set(${out} FALSE PARENT_SCOPE)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  if(NOT sources)
    return()
  endif()
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${source_dir}/${source}")
    endif()
    get_filename_component(dir "${source}" DIRECTORY)
    get_filename_component(stem "${source}" NAME_WLE)
    foreach(file "${source}" "${dir}/${stem}.h" "${dir}/${stem}.hpp")
      if(EXISTS "${file}" AND NOT IS_DIRECTORY "${file}")
        file(STRINGS "${file}" hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include \"[^\"]*\\.moc\"" LIMIT_COUNT 1)
        if(hits)
          set(${out} TRUE PARENT_SCOPE)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

function(moc_where_needed dir)
  project_targets(${dir} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      needs_moc(${target} moc)
      if(NOT moc)
        set_target_properties(${target} PROPERTIES AUTOMOC OFF)
      endif()
    endif()
  endforeach()
endfunction()
