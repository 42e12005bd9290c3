# The Windows program's resources: its icon, manifest and version resource, and no console window.
# Included from src/CMakeLists.txt for Windows, after the executable `pelmaro`; the product's
# name, maker and version come from cmake/MakerSettings.cmake and the project's version.

set_target_properties(pelmaro PROPERTIES WIN32_EXECUTABLE TRUE)
set(PELMARO_WINDOWS_RESOURCES ${PROJECT_SOURCE_DIR}/resources/windows)
set(PELMARO_WINDOWS_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/pelmaro.manifest)
set(PELMARO_RC_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
string(REPLACE "." "," PELMARO_RC_VERSION_COMMAS "${PELMARO_RC_VERSION}")
# Resource strings double their quotes.
string(REPLACE "\"" "\"\"" PELMARO_RC_MAKER_NAME "${PELMARO_MAKER_NAME}")
string(REPLACE "\"" "\"\"" PELMARO_RC_PRODUCT_NAME "${PELMARO_PRODUCT_NAME}")
configure_file(${PELMARO_WINDOWS_RESOURCES}/pelmaro.manifest.in ${PELMARO_WINDOWS_MANIFEST}
               @ONLY)
configure_file(${PELMARO_WINDOWS_RESOURCES}/pelmaro.rc.in
               ${CMAKE_CURRENT_BINARY_DIR}/pelmaro.rc @ONLY)
target_sources(pelmaro PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/pelmaro.rc)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/pelmaro.rc PROPERTIES
    OBJECT_DEPENDS "${PELMARO_WINDOWS_MANIFEST};${PELMARO_WINDOWS_RESOURCES}/pelmaro.ico")
