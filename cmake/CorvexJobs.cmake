# Ninja job pools sized from the machine's memory, so that the default `-j$(nproc)` never asks for
# more memory than the machine has, whatever its number of cores: a job waits for a slot instead.
#
# The two links of the whole program (the executable and the shared library `corvex`) have a pool
# of their own, `corvex_whole_link`; every other job (compiles, and the links of the tests and
# benchmarks, which link the shared library) runs in `corvex_jobs`. Each pool's slots times its
# job's memory fit in nine tenths of the machine's memory: 8 slots on 16 GB, 15 on 24 GB. The
# figures are this project's with GCC 12 at -O2 with debug information (compiles: median 330 MB,
# one in ten above 550 MB, the largest 800 MB; a whole-program link about 2.7 GB), and less
# without it; set CORVEX_JOB_MB and CORVEX_WHOLE_LINK_MB to override them.

# corvex_whole_link(target...): the target links the whole program.
function(corvex_whole_link)
  if(CMAKE_GENERATOR MATCHES "Ninja")
    set_property(TARGET ${ARGN} PROPERTY JOB_POOL_LINK corvex_whole_link)
  endif()
endfunction()

if(NOT CMAKE_GENERATOR MATCHES "Ninja")
  return()
endif()

if(CORVEX_DEBUG_INFO)
  set(corvex_job_mb 1000)
  set(corvex_whole_link_mb 3000)
else()
  set(corvex_job_mb 700)
  set(corvex_whole_link_mb 1200)
endif()
set(CORVEX_JOB_MB "${corvex_job_mb}" CACHE STRING "Peak memory (MB) of a compile or a test's link, for the job pools")
set(CORVEX_WHOLE_LINK_MB "${corvex_whole_link_mb}" CACHE STRING "Peak memory (MB) of a link of the whole program")

cmake_host_system_information(RESULT corvex_memory_mb QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR corvex_budget_mb "${corvex_memory_mb} * 9 / 10")
set(corvex_whole_links 2)
math(EXPR corvex_rest_mb "${corvex_budget_mb} - 2 * ${CORVEX_WHOLE_LINK_MB}")
if(corvex_rest_mb LESS CORVEX_JOB_MB)
  set(corvex_whole_links 1)
  math(EXPR corvex_rest_mb "${corvex_budget_mb} - ${CORVEX_WHOLE_LINK_MB}")
endif()
math(EXPR corvex_jobs "${corvex_rest_mb} / ${CORVEX_JOB_MB}")
if(corvex_jobs LESS 1)
  set(corvex_jobs 1)
endif()

set_property(GLOBAL APPEND PROPERTY JOB_POOLS corvex_jobs=${corvex_jobs} corvex_whole_link=${corvex_whole_links})
set(CMAKE_JOB_POOL_COMPILE corvex_jobs)
set(CMAKE_JOB_POOL_LINK corvex_jobs)
message(STATUS "Job pools: ${corvex_jobs} compiles or test links, ${corvex_whole_links} whole-program links "
               "(${corvex_memory_mb} MB of memory)")
