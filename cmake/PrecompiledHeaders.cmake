# Precompiled headers. Most of a compile here is spent reading the same Qt,
# GoogleTest and standard headers again, so each kind of code reads them once
# into a precompiled header that every target of that kind shares
# (REUSE_FROM), compiled with the same options:
#   test code (cmake/Testing.cmake): GoogleTest's, held by test_main_gui, and
#     the window tests' (QtWidgets; QtTest stays out, since its main records
#     each test's own build folder), held by test_pch_widgets;
#   the libraries and programs that link Qt themselves: QtCore and QtGui,
#     held by library_pch (use_library_pch below).
# A file that needs to stay out sets SKIP_PRECOMPILE_HEADERS.
# On in the sanitizer build; `make` turns it on for the plain build too. A
# build folder configured without it keeps sharing its objects with other
# worktrees through ccache, which cannot reuse a precompiled header made in
# another folder.
include(${CMAKE_CURRENT_LIST_DIR}/Targets.cmake)

option(PRECOMPILED_HEADERS "Share precompiled Qt, GoogleTest and standard headers" ${SANITIZE})

set(PCH_STD_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <map> <memory> <optional> <set> <sstream>
  <string> <thread> <vector> <fcntl.h> <sys/stat.h> <unistd.h>)
set(PCH_QT_HEADERS
  <QByteArray> <QCoreApplication> <QDir> <QFile> <QFileInfo> <QGuiApplication>
  <QImage> <QObject> <QPainter> <QString> <QStringList> <QTemporaryDir> <QTimer>)
set(TEST_PCH_GTEST_HEADERS ${PCH_STD_HEADERS} ${PCH_QT_HEADERS}
  <gtest/gtest.h> <gmock/gmock.h>)
set(TEST_PCH_WIDGETS_HEADERS ${PCH_STD_HEADERS} ${PCH_QT_HEADERS}
  <QApplication> <QAction> <QCheckBox> <QComboBox> <QDropEvent> <QFontMetrics>
  <QLabel> <QLineEdit> <QMenu> <QMenuBar> <QMimeData> <QProgressBar>
  <QPushButton> <QRadioButton> <QTableView> <QToolButton>)

# pch_host(TARGET HEADERS...): TARGET compiles the precompiled header the
# others reuse. Never through ccache: a header precompiled in another build
# folder names that folder's files.
function(pch_host target)
  target_precompile_headers(${target} PRIVATE ${ARGN})
  set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "")
endfunction()

# links_qt(TARGET OUT): whether TARGET links a Qt library, itself or through
# the project's libraries.
function(links_qt target out)
  set(${out} FALSE PARENT_SCOPE)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(links ${target} LINK_LIBRARIES)
  endif()
  if("${links}" MATCHES "Qt6::")
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  foreach(link IN LISTS links)
    if(TARGET ${link})
      get_target_property(imported ${link} IMPORTED)
      if(NOT imported)
        links_qt(${link} qt)
        if(qt)
          set(${out} TRUE PARENT_SCOPE)
          return()
        endif()
      endif()
    endif()
  endforeach()
endfunction()

# use_library_pch(DIR): every library and program under DIR that links Qt
# and has no precompiled header yet takes library_pch's. Code without Qt
# (the voice codec, the converter's core, the plain file helpers) is left
# alone: it reads few headers, and Qt's keywords (`slots`, `emit`) are no
# concern of it.
function(use_library_pch dir)
  if(NOT PRECOMPILED_HEADERS)
    return()
  endif()
  if(NOT TARGET library_pch)
    file(WRITE ${CMAKE_BINARY_DIR}/library_pch.cpp "")
    add_library(library_pch OBJECT ${CMAKE_BINARY_DIR}/library_pch.cpp)
    target_link_libraries(library_pch PRIVATE Qt6::Gui)
    pch_host(library_pch ${PCH_STD_HEADERS} ${PCH_QT_HEADERS})
  endif()
  project_targets(${dir} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       AND NOT own AND NOT reused AND NOT target STREQUAL library_pch)
      links_qt(${target} qt)
      if(qt)
        target_precompile_headers(${target} REUSE_FROM library_pch)
      endif()
    endif()
  endforeach()
endfunction()
