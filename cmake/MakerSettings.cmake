# The product's name, the maker's card (PELMARO_MAKER_*) and the Product.cpp made from them.
# Included from src/CMakeLists.txt: PELMARO_PRODUCT_NAME reaches the top level, for the Windows
# installer and its tests; the PELMARO_MAKER_* settings are cache variables, seen everywhere.

# The product's name, as the Windows version resource and installer give it.
set(PELMARO_PRODUCT_NAME "Pelmaro összes költeménye")
set(PELMARO_PRODUCT_NAME ${PELMARO_PRODUCT_NAME} PARENT_SCOPE)

# The maker's card on the about page: set these when building the program for shipping.
set(PELMARO_MAKER_NAME "Minta Márton" CACHE STRING "Maker's name on the about page")
set(PELMARO_MAKER_ADDRESS "1234 Mintaváros, Példa utca 1." CACHE STRING "Maker's postal address")
set(PELMARO_MAKER_PHONE "+36 1 234 5678" CACHE STRING "Maker's telephone number")
set(PELMARO_MAKER_EMAIL "pelmaro@example.com" CACHE STRING "Maker's e-mail address")
set(PELMARO_MAKER_WEB1 "https://www.example.com/" CACHE STRING "Maker's first web address")
set(PELMARO_MAKER_WEB2 "https://pelmaro.example.org/" CACHE STRING "Maker's second web address")
set(PELMARO_MAKER_WEB3 "https://versek.example.net/" CACHE STRING "Maker's third web address")
set(PELMARO_MAKER_PLAY_ID "Minta Márton" CACHE STRING "Maker's Google Play developer id")
set(PELMARO_MAKER_ADVERT "Egyedi asztali és mobil alkalmazások fejlesztése."
    CACHE STRING "One line advertising the maker's services")

# The settings as the program sees them: src/Product.cpp.in filled in, built into pelmaro_core.
foreach(setting NAME ADDRESS PHONE EMAIL WEB1 WEB2 WEB3 PLAY_ID ADVERT)
    # Escaped for a C++ string literal, whatever the value holds.
    string(REPLACE "\\" "\\\\" value "${PELMARO_MAKER_${setting}}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(REPLACE "\n" "\\n" value "${value}")
    set(PELMARO_C_MAKER_${setting} "${value}")
endforeach()
set(PELMARO_PRODUCT_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/Product.cpp)
configure_file(${PROJECT_SOURCE_DIR}/src/Product.cpp.in ${PELMARO_PRODUCT_SOURCE} @ONLY)
