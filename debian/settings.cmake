# Build settings of the package, loaded as CMake's initial cache (cmake -C). scripts/package.sh
# writes the -D settings it is given here, such as
#   set(PELMARO_MAKER_NAME [==[Kiss Anna]==] CACHE STRING "")
# With none, the defaults in cmake/MakerSettings.cmake hold.
