# What `cmake --install` puts where: the program, its licence, and on Linux its desktop files.
# Included from src/CMakeLists.txt, after the executable `pelmaro`. On Linux: the desktop entry,
# the icons, the manual pages and the software centre's page, whose id (PELMARO_APP_ID) reaches
# the top level for the package's tests. The licence written here is also what the Windows
# program ships (windows/CMakeLists.txt copies it from the build's src/ folder).

include(GNUInstallDirs)
install(TARGETS pelmaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The licence, its copyright line naming the maker of this build (PELMARO_MAKER_NAME).
set(licence_file ${PROJECT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${licence_file})
file(READ ${licence_file} licence)
string(REGEX MATCH "Copyright \\(c\\) [0-9]+ [^\n]*" holder "${licence}")
string(REGEX MATCH "^Copyright \\(c\\) [0-9]+ " year "${holder}")
if(NOT year)
    message(FATAL_ERROR "${licence_file} has no line 'Copyright (c) YEAR NAME'")
endif()
string(REPLACE "${holder}" "${year}${PELMARO_MAKER_NAME}" licence "${licence}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE "${licence}")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(UNIX AND NOT APPLE)
    set(linux ${PROJECT_SOURCE_DIR}/resources/linux)
    install(FILES ${linux}/pelmaro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    # The icon in the sizes menus and software centres ask for, drawn from the scalable one
    # (scripts/pictures.sh), and the scalable one itself.
    set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
    foreach(size 16 24 32 48 64 128 256)
        install(FILES ${PROJECT_SOURCE_DIR}/resources/images/${size}/pelmaro.png
                DESTINATION ${icons}/${size}x${size}/apps)
    endforeach()
    install(FILES ${linux}/icons/pelmaro.svg DESTINATION ${icons}/scalable/apps)
    # The manual page in English, the default in every language, and in Hungarian.
    install(FILES ${linux}/pelmaro.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${linux}/pelmaro.hu.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/hu/man1
            RENAME pelmaro.1)

    # The software centre's page. Its id is the host of the maker's first web address turned
    # round (https://www.example.com/ gives com.example.pelmaro), as AppStream asks.
    if(NOT PELMARO_MAKER_WEB1 MATCHES "^[A-Za-z]+://([A-Za-z0-9.-]+)")
        message(FATAL_ERROR "PELMARO_MAKER_WEB1 '${PELMARO_MAKER_WEB1}' is not a web address")
    endif()
    string(TOLOWER "${CMAKE_MATCH_1}" host)
    string(REGEX REPLACE "^www\\." "" host "${host}")
    string(REPLACE "-" "_" host "${host}")
    string(REPLACE "." ";" parts "${host}")
    list(REVERSE parts)
    list(JOIN parts "." PELMARO_APP_ID)
    set(PELMARO_APP_ID "${PELMARO_APP_ID}.pelmaro")
    set(PELMARO_APP_ID ${PELMARO_APP_ID} PARENT_SCOPE)
    foreach(setting NAME EMAIL WEB1)
        string(REPLACE "&" "&amp;" value "${PELMARO_MAKER_${setting}}")
        string(REPLACE "<" "&lt;" value "${value}")
        string(REPLACE ">" "&gt;" value "${value}")
        set(PELMARO_XML_MAKER_${setting} "${value}")
    endforeach()
    set(PELMARO_XML_SHOTS "${PELMARO_XML_MAKER_WEB1}")
    if(NOT PELMARO_XML_SHOTS MATCHES "/$")
        string(APPEND PELMARO_XML_SHOTS "/")
    endif()
    string(APPEND PELMARO_XML_SHOTS "pelmaro/screenshots")
    set(metainfo ${CMAKE_CURRENT_BINARY_DIR}/${PELMARO_APP_ID}.metainfo.xml)
    configure_file(${linux}/pelmaro.metainfo.xml.in ${metainfo} @ONLY)
    install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
