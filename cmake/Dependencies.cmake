# Every dependency is a Debian package installed by scripts/install-deps.sh.
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(pugixml REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test)

find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(zemb_asio INTERFACE)
target_include_directories(zemb_asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(zemb_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(zemb_asio INTERFACE Threads::Threads)

find_path(ANGELSCRIPT_INCLUDE_DIR angelscript.h REQUIRED)
find_library(ANGELSCRIPT_LIBRARY angelscript REQUIRED)
find_library(ANGELSCRIPT_ADDON_LIBRARY angelscript-addon REQUIRED)
add_library(zemb_angelscript INTERFACE)
target_include_directories(zemb_angelscript SYSTEM INTERFACE ${ANGELSCRIPT_INCLUDE_DIR})
# Debian builds AngelScript inside a namespace.
target_compile_definitions(zemb_angelscript INTERFACE AS_USE_NAMESPACE)
target_link_libraries(zemb_angelscript INTERFACE ${ANGELSCRIPT_ADDON_LIBRARY} ${ANGELSCRIPT_LIBRARY} Threads::Threads)

find_path(UUID_INCLUDE_DIR uuid/uuid.h REQUIRED)
find_library(UUID_LIBRARY uuid REQUIRED)
find_path(CRYPT_INCLUDE_DIR crypt.h REQUIRED)
find_library(CRYPT_LIBRARY crypt REQUIRED)

find_package(Iconv REQUIRED)

# The heap of every program above the platform layer but the matrix-script process (platform/CMakeLists.txt):
# mimalloc (libmimalloc-dev), which bench/allocator_bench.sh chose over the C library's and jemalloc
# (docs/performance.md gives the figures). Linked, it takes the place of malloc and operator new
# for the whole process. "system" keeps the C library's, the benchmark's baseline; the sanitizers bring an
# allocator of their own, and keep it.
set(ZEMB_ALLOCATOR mimalloc CACHE STRING "The heap every program links: mimalloc, or system (the C library's)")
set_property(CACHE ZEMB_ALLOCATOR PROPERTY STRINGS mimalloc system)
if(NOT ZEMB_ALLOCATOR MATCHES "^(mimalloc|system)$")
  message(FATAL_ERROR "ZEMB_ALLOCATOR is mimalloc or system, not ${ZEMB_ALLOCATOR}")
endif()
set(ZEMB_MIMALLOC OFF)
if(ZEMB_ALLOCATOR STREQUAL "mimalloc" AND NOT ZEMB_SANITIZE)
  set(ZEMB_MIMALLOC ON)
endif()
add_library(zemb_allocator INTERFACE)
if(ZEMB_MIMALLOC)
  find_library(MIMALLOC_LIBRARY mimalloc REQUIRED)
  find_path(MIMALLOC_INCLUDE_DIR mimalloc.h REQUIRED)
  target_link_libraries(zemb_allocator INTERFACE ${MIMALLOC_LIBRARY})
endif()

# The interface texts are Chinese; without a CJK font they show as boxes.
find_file(ZEMB_CJK_FONT wqy-microhei.ttc PATHS /usr/share/fonts/truetype/wqy NO_DEFAULT_PATH)
if(NOT ZEMB_CJK_FONT)
  message(FATAL_ERROR "The CJK font (fonts-wqy-microhei) is missing: run scripts/install-deps.sh")
endif()
