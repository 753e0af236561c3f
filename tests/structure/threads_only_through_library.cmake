# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

# cmake -DNM=nm -DLIBRARY=libtavrix_X.a [-DSTARTS_THREADS=OFF] -P threads_only_through_library.cmake
#
# Passes when the library starts its threads through the threads library
# (its objects call WorkerThread's constructor) and never by itself (no call
# of pthread_create or of std::thread's start). With STARTS_THREADS=OFF, for
# a library whose threads are its libraries' (the report run's are the scan's
# and the alarms'), only the second half is checked.
execute_process(COMMAND ${NM} -C --undefined-only ${LIBRARY}
                OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${errors}")
endif()
if(NOT DEFINED STARTS_THREADS)
  set(STARTS_THREADS ON)
endif()
if(STARTS_THREADS AND NOT symbols MATCHES "tavrix::threads::WorkerThread::WorkerThread\\(")
  message(FATAL_ERROR "${LIBRARY} does not start threads through the threads library")
endif()
foreach(own IN ITEMS "pthread_create" "std::thread::_M_start_thread")
  string(FIND "${symbols}" "${own}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${LIBRARY} starts threads by itself: it calls ${own}")
  endif()
endforeach()
message(STATUS "${LIBRARY} starts threads through the threads library only")
