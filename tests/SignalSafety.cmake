# The test `signal-safety`: every function that the code run inside signal handlers calls (the
# object files of pelmaro_store_signal_safe and pelmaro_signal_safe) must be one that POSIX lets
# a signal handler call. A qWarning(), a new or a lock slipped into a handler shows up here as a
# call outside the list.
#   cmake -DOBJECTS=a.o;b.o -DNM=nm -P SignalSafety.cmake
cmake_minimum_required(VERSION 3.16)
set(allowed
    # async-signal-safe in POSIX.1-2017
    _exit alarm close raise sigaction sigaddset sigemptyset sigfillset pthread_sigmask setrlimit
    unlinkat fstatat fstatat64 write memcpy memmove memset strlen
    # errno itself, and what the compiler adds on its own
    __errno_location __stack_chk_fail _GLOBAL_OFFSET_TABLE_)
# What a sanitizer build adds to every access.
set(instrumentation "^(__asan_|__ubsan_|__sanitizer_|__lsan_)")

execute_process(COMMAND ${NM} --undefined-only --format=just-symbols ${OBJECTS}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${NM} could not read ${OBJECTS}")
endif()
string(REGEX REPLACE "\n" ";" symbols "${symbols}")
# Calls from one of these files into another are checked where they land.
execute_process(COMMAND ${NM} --defined-only --format=just-symbols ${OBJECTS}
                OUTPUT_VARIABLE defined)
string(REGEX REPLACE "\n" ";" defined "${defined}")
list(APPEND allowed ${defined})
set(unsafe "")
foreach(symbol ${symbols})
    if(symbol STREQUAL "" OR symbol MATCHES ":$" OR symbol MATCHES "${instrumentation}")
        continue()
    endif()
    if(NOT symbol IN_LIST allowed)
        list(APPEND unsafe ${symbol})
    endif()
endforeach()
if(unsafe)
    list(REMOVE_DUPLICATES unsafe)
    execute_process(COMMAND c++filt ${unsafe} OUTPUT_VARIABLE readable)
    message(FATAL_ERROR "Code run inside signal handlers calls what a handler may not:\n${readable}")
endif()
message(STATUS "The signal handlers call only what POSIX lets a handler call")
