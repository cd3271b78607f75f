# Installs the build into a scratch prefix and checks that the program arrives
# with its desktop entry, icons and metainfo, all naming version 1.00.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file
    bin/tarnwick
    share/applications/tarnwick.desktop
    share/metainfo/io.github.tarnwick.Tarnwick.metainfo.xml
    share/icons/hicolor/32x32/apps/tarnwick.png
    share/icons/hicolor/16x16/apps/tarnwick.png)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(READ "${PREFIX}/share/applications/tarnwick.desktop" desktop)
foreach(line "Name=Tarnwick" "Exec=tarnwick" "Icon=tarnwick")
  string(FIND "${desktop}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "desktop entry lacks ${line}")
  endif()
endforeach()
file(READ "${PREFIX}/share/metainfo/io.github.tarnwick.Tarnwick.metainfo.xml" metainfo)
string(FIND "${metainfo}" "<release version=\"1.00\"" at)
if(at EQUAL -1)
  message(FATAL_ERROR "metainfo names no release 1.00")
endif()
file(REMOVE_RECURSE "${PREFIX}")
