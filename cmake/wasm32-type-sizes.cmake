# Initial cache for CMake projects configured with emcmake: the sizes of the types that the
# libraries' type-size checks ask for, as they are on wasm32 (CMake 3.25's check misreads them
# under emcc). A seeded HAVE_<VAR> makes check_type_size take the value as found.
foreach(entry
    INT8_T_LIBZIP:1 UINT8_T_LIBZIP:1 INT16_T_LIBZIP:2 UINT16_T_LIBZIP:2 INT32_T_LIBZIP:4
    UINT32_T_LIBZIP:4 INT64_T_LIBZIP:8 UINT64_T_LIBZIP:8 SHORT_LIBZIP:2 INT_LIBZIP:4
    LONG_LIBZIP:4 LONG_LONG_LIBZIP:8 SIZEOF_OFF_T:8 SIZEOF_SIZE_T:4
    SIZE_T:4 UNSIGNED_LONG:4 OFF64_T:8)
  string(REPLACE ":" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 size)
  set(HAVE_${name} TRUE CACHE INTERNAL "")
  set(${name} ${size} CACHE INTERNAL "")
endforeach()
# Types that wasm32 does not have.
foreach(name __INT8_LIBZIP __INT16_LIBZIP __INT32_LIBZIP __INT64_LIBZIP)
  set(HAVE_${name} FALSE CACHE INTERNAL "")
  set(${name} "" CACHE INTERNAL "")
endforeach()
