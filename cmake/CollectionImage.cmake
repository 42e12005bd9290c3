# The collection image: built from resources/poems, or another one given as PELMARO_DATA_IMAGE.
# Included from src/CMakeLists.txt. PELMARO_IMAGE, the shipped poems' image, reaches the top
# level for the tests, which keep using it whichever image the program carries.

file(GLOB PELMARO_POEMS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/poems/*.txt)
list(SORT PELMARO_POEMS)
set(PELMARO_IMAGE ${PROJECT_BINARY_DIR}/resources/Pelmaro.db)
add_custom_command(
    OUTPUT ${PELMARO_IMAGE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/resources
    COMMAND pelmaro-mkimage ${PELMARO_IMAGE} ${PELMARO_POEMS}
    DEPENDS pelmaro-mkimage ${PELMARO_POEMS}
    COMMENT "Building the collection image from ${PROJECT_SOURCE_DIR}/resources/poems"
    VERBATIM)
add_custom_target(pelmaro_image DEPENDS ${PELMARO_IMAGE})
set(PELMARO_IMAGE ${PELMARO_IMAGE} PARENT_SCOPE)

# Another collection image, such as a large generated one, can be built into the executable in
# place of the shipped poems. The tests keep using the shipped image either way.
set(PELMARO_DATA_IMAGE "" CACHE FILEPATH
    "Collection image to build into the executable instead of the shipped poems (empty: those)")
if(PELMARO_DATA_IMAGE)
    get_filename_component(PELMARO_DATA_IMAGE_PATH ${PELMARO_DATA_IMAGE} ABSOLUTE
                           BASE_DIR ${PROJECT_BINARY_DIR})
    if(NOT EXISTS ${PELMARO_DATA_IMAGE_PATH} OR IS_DIRECTORY ${PELMARO_DATA_IMAGE_PATH})
        message(FATAL_ERROR "PELMARO_DATA_IMAGE: no such file: ${PELMARO_DATA_IMAGE_PATH}")
    endif()
    file(READ ${PELMARO_DATA_IMAGE_PATH} PELMARO_DATA_HEADER LIMIT 16 HEX)
    # "SQLite format 3" and its terminating NUL
    if(NOT PELMARO_DATA_HEADER STREQUAL "53514c69746520666f726d6174203300")
        message(FATAL_ERROR
                "PELMARO_DATA_IMAGE: ${PELMARO_DATA_IMAGE_PATH} is not an SQLite database")
    endif()
    # The table itself is checked by a tool, again whenever the file changes.
    set(PELMARO_DATA_CHECKED ${CMAKE_CURRENT_BINARY_DIR}/data-image.checked)
    add_custom_command(
        OUTPUT ${PELMARO_DATA_CHECKED}
        COMMAND pelmaro-mkimage --check ${PELMARO_DATA_IMAGE_PATH}
        COMMAND ${CMAKE_COMMAND} -E touch ${PELMARO_DATA_CHECKED}
        DEPENDS pelmaro-mkimage ${PELMARO_DATA_IMAGE_PATH}
        COMMENT "Checking the collection image ${PELMARO_DATA_IMAGE_PATH}"
        VERBATIM)
    add_custom_target(pelmaro_data_image_check DEPENDS ${PELMARO_DATA_CHECKED})
endif()

# pelmaro_add_collection(TARGET): the collection image built into TARGET as the resource
# ":/RESOURCE_1" that start-up reads (Product::built()), uncompressed.
function(pelmaro_add_collection target)
    if(PELMARO_DATA_IMAGE)
        # Not compressed: rcc takes minutes to compress hundreds of megabytes, and a compressed
        # resource would be inflated into memory whole at start-up.
        file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/collection.qrc CONTENT [[
<RCC>
    <qresource prefix="/">
        <file alias="RESOURCE_1">@PELMARO_DATA_IMAGE_PATH@</file>
    </qresource>
</RCC>
]] @ONLY)
        qt_add_big_resources(data_resource ${CMAKE_CURRENT_BINARY_DIR}/collection.qrc
                             OPTIONS --no-compress)
        target_sources(${target} PRIVATE ${data_resource})
        add_dependencies(big_resources_collection pelmaro_data_image_check)
    else()
        # Not compressed either, so that the shipped program writes its working copy the same
        # way.
        set_source_files_properties(${PELMARO_IMAGE} PROPERTIES QT_RESOURCE_ALIAS RESOURCE_1)
        qt_add_resources(${target} "collection" PREFIX "/" FILES ${PELMARO_IMAGE}
                         OPTIONS --no-compress)
        add_dependencies(${target} pelmaro_image)
    endif()
endfunction()
