# cmake -DIN=page.in -DOUT=page -DVALUES=picture-formats.cmake [-DVAR=value...] -P fill.cmake:
# the page filled in with the lists of the picture formats that load and the variables given.
include(${VALUES})
configure_file(${IN} ${OUT} @ONLY)
