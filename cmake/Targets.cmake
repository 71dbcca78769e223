# project_targets(DIR OUT): every target defined under DIR, its
# subdirectories included, for the settings made once all targets exist
# (cmake/PrecompiledHeaders.cmake, cmake/Moc.cmake).
function(project_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    project_targets(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
