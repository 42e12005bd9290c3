# Installs the build into a scratch prefix and checks that a Linux desktop would find the
# program, its menu entry, its icon, its manual pages and its licence there.
# Run as: cmake -DBUILD_DIR=... -DPREFIX=... -P
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/pelmaro share/applications/pelmaro.desktop
             share/icons/hicolor/48x48/apps/pelmaro.png
             share/icons/hicolor/128x128/apps/pelmaro.png
             share/icons/hicolor/256x256/apps/pelmaro.png
             share/icons/hicolor/scalable/apps/pelmaro.svg
             share/man/man1/pelmaro.1 share/man/hu/man1/pelmaro.1 share/doc/pelmaro/LICENSE)
    if(NOT EXISTS ${PREFIX}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
# The manual page in English, which man finds in every language, and in Hungarian: each known
# by its first section's heading.
foreach(page "man/man1/pelmaro.1:NAME" "man/hu/man1/pelmaro.1:NÉV")
    string(REPLACE ":" ";" page "${page}")
    list(GET page 0 file)
    list(GET page 1 heading)
    file(STRINGS ${PREFIX}/share/${file} headings REGEX "^\\.SH" ENCODING UTF-8)
    list(GET headings 0 first)
    if(NOT first STREQUAL ".SH ${heading}")
        message(FATAL_ERROR "share/${file} begins with '${first}', not '.SH ${heading}'")
    endif()
endforeach()
# The licence is MIT's, its copyright line naming the maker of the build.
file(STRINGS ${BUILD_DIR}/CMakeCache.txt maker REGEX "^PELMARO_MAKER_NAME:" ENCODING UTF-8)
string(REGEX REPLACE "^[^=]*=" "" maker "${maker}")
string(REPLACE "\\;" ";" maker "${maker}")
file(READ ${PREFIX}/share/doc/pelmaro/LICENSE licence)
foreach(line "MIT License" "Copyright (c) 2026 ${maker}" "Permission is hereby granted, free")
    string(FIND "${licence}" "${line}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "share/doc/pelmaro/LICENSE lacks '${line}'")
    endif()
endforeach()
# The software centre's page, named by its id, names the desktop entry.
file(GLOB metainfo ${PREFIX}/share/metainfo/*.metainfo.xml)
list(LENGTH metainfo count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one page in share/metainfo, found: ${metainfo}")
endif()
file(READ ${metainfo} page)
if(NOT page MATCHES "<launchable type=\"desktop-id\">pelmaro.desktop</launchable>")
    message(FATAL_ERROR "${metainfo} does not launch pelmaro.desktop")
endif()
file(STRINGS ${PREFIX}/share/applications/pelmaro.desktop entry ENCODING UTF-8)
foreach(line "[Desktop Entry]" "Type=Application" "Exec=pelmaro" "Icon=pelmaro"
             "Name=Pelmaro összes költeménye")
    list(FIND entry "${line}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "the desktop entry lacks '${line}'")
    endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
