# Imported targets for the cross-built dependencies in VORN_DEPS_PREFIX (scripts/build-deps.sh) and mingw's zlib.
if(NOT VORN_DEPS_PREFIX)
  message(FATAL_ERROR "VORN_DEPS_PREFIX is not set: configure with scripts/configure.sh")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${VORN_DEPS_PREFIX})
list(APPEND CMAKE_PREFIX_PATH ${VORN_DEPS_PREFIX})

function(vorn_import_static name lib)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    IMPORTED_LOCATION ${VORN_DEPS_PREFIX}/lib/${lib}
    INTERFACE_INCLUDE_DIRECTORIES "${ARGN}")
endfunction()

find_package(jsoncpp CONFIG REQUIRED)
add_library(dep::jsoncpp ALIAS jsoncpp_static)

vorn_import_static(dep::curl libcurl.a ${VORN_DEPS_PREFIX}/include)
set_target_properties(dep::curl PROPERTIES
  INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
  INTERFACE_LINK_LIBRARIES "ws2_32;crypt32;bcrypt;wldap32")

vorn_import_static(dep::cryptopp libcryptopp.a ${VORN_DEPS_PREFIX}/include)
set_target_properties(dep::cryptopp PROPERTIES INTERFACE_COMPILE_DEFINITIONS CRYPTOPP_DISABLE_ASM)

vorn_import_static(dep::duktape libduktape.a ${VORN_DEPS_PREFIX}/include/duktape)
vorn_import_static(dep::tinyxml2 libtinyxml2.a ${VORN_DEPS_PREFIX}/include)

set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
add_library(dep::zlib ALIAS ZLIB::ZLIB)

# stb is header-only; point at its own folder, never at the host's /usr/include.
add_library(dep::stb INTERFACE IMPORTED GLOBAL)
set_target_properties(dep::stb PROPERTIES INTERFACE_INCLUDE_DIRECTORIES /usr/include/stb)

find_package(GTest CONFIG REQUIRED)
