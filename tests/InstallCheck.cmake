# Installs the build into a scratch prefix and checks that a Linux desktop would find the
# program, its menu entry and its icon there. Run as: cmake -DBUILD_DIR=... -DPREFIX=... -P
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/pelmaro share/applications/pelmaro.desktop
             share/icons/hicolor/48x48/apps/pelmaro.png)
    if(NOT EXISTS ${PREFIX}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
file(STRINGS ${PREFIX}/share/applications/pelmaro.desktop entry ENCODING UTF-8)
foreach(line "[Desktop Entry]" "Type=Application" "Exec=pelmaro" "Icon=pelmaro"
             "Name=Pelmaro összes költeménye")
    list(FIND entry "${line}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "the desktop entry lacks '${line}'")
    endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
