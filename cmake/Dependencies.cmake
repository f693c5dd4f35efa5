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

# The interface texts are Chinese; without a CJK font they show as boxes.
find_file(ZEMB_CJK_FONT wqy-microhei.ttc PATHS /usr/share/fonts/truetype/wqy NO_DEFAULT_PATH)
if(NOT ZEMB_CJK_FONT)
  message(FATAL_ERROR "The CJK font (fonts-wqy-microhei) is missing: run scripts/install-deps.sh")
endif()
