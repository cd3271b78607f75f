# Installs the build into a scratch prefix and checks that the program arrives
# with its desktop entry, icons, metainfo, manual pages and documentation, the
# desktop files naming the program and version 1.00.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(id io.github.tarnwick.Tarnwick)
foreach(file
    bin/tarnwick
    share/applications/${id}.desktop
    share/metainfo/${id}.metainfo.xml
    share/icons/hicolor/16x16/apps/${id}.png
    share/icons/hicolor/32x32/apps/${id}.png
    share/icons/hicolor/48x48/apps/${id}.png
    share/icons/hicolor/64x64/apps/${id}.png
    share/icons/hicolor/128x128/apps/${id}.png
    share/icons/hicolor/scalable/apps/${id}.svg
    share/man/man1/tarnwick.1.gz
    share/man/ja/man1/tarnwick.1.gz
    share/doc/tarnwick/README.md
    share/doc/tarnwick/copyright
    share/doc/tarnwick/changelog.gz
    lib/systemd/user/tarnwick.service
    lib/systemd/user/tarnwick.timer
    lib/systemd/user/tarnwick@.service
    lib/systemd/user/tarnwick@.timer)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(READ "${PREFIX}/share/applications/${id}.desktop" desktop)
foreach(line "Name=Tarnwick" "Exec=tarnwick" "Icon=${id}")
  string(FIND "${desktop}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "desktop entry lacks ${line}")
  endif()
endforeach()
file(READ "${PREFIX}/share/metainfo/${id}.metainfo.xml" metainfo)
string(FIND "${metainfo}" "<release version=\"1.00\"" at)
if(at EQUAL -1)
  message(FATAL_ERROR "metainfo names no release 1.00")
endif()
file(REMOVE_RECURSE "${PREFIX}")
