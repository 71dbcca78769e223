# The sizes each program's icon is drawn at (packaging/icons/<size>x<size>/),
# the one list of them: packaging/icons/render_icons.sh draws these, the
# programs compile them in for their windows, the package installs them into
# the hicolor theme.
set(PROGRAM_ICON_SIZES 16 32 48 64 128 256)

# add_program_icon(TARGET PROGRAM): PROGRAM's icon at every size, compiled
# into TARGET as ":/icons/<size>x<size>/PROGRAM.png"; the application object
# puts it on every window and box.
function(add_program_icon target program)
  set(files "")
  foreach(size ${PROGRAM_ICON_SIZES})
    list(APPEND files ${PROJECT_SOURCE_DIR}/packaging/icons/${size}x${size}/${program}.png)
  endforeach()
  qt_add_resources(${target} ${program}_icon PREFIX /icons
    BASE ${PROJECT_SOURCE_DIR}/packaging/icons
    FILES ${files})
endfunction()
